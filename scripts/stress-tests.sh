#!/usr/bin/env bash
# Runs tests of a build folder again and again as a loaded CI machine would, and counts the
# failures of each: pinned to two cores with two CPU hogs beside them, four tests at a time as
# scripts/test.sh runs them on two cores ("loaded"), or as many at once as ctest -j with twice
# the cores allows ("parallel"). A test that fails here fails some day in CI.
# Usage: scripts/stress-tests.sh BUILD_DIR RUNS loaded|parallel [CTEST_REGEX]
set -euo pipefail

build="$(cd "$1" && pwd)"
runs="$2"
mode="$3"
regex="${4:-^(e2e|process)\.}"
log="$build/stress-$mode"
mkdir -p "$log"

hogs=()
cleanup() { [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true; }
trap cleanup EXIT
case "$mode" in
  loaded)
    pin=(taskset -c 0,1)
    for _ in 1 2; do taskset -c 0,1 sh -c 'while :; do :; done' & hogs+=($!); done
    parallel=4
    ;;
  parallel)
    pin=()
    parallel=$((2 * $(nproc)))
    ;;
  *) echo "mode must be loaded or parallel" >&2; exit 2 ;;
esac

for run in $(seq 1 "$runs"); do
  (cd "$build" && "${pin[@]}" ctest -R "$regex" -j "$parallel" --output-on-failure >"$log/run-$run.log" 2>&1) || true
  echo "run $run: $(grep -Eo '[0-9]+% tests passed.*' "$log/run-$run.log" || echo 'no summary')"
done
echo "failures per test over $runs runs ($mode):"
grep -h -E '^\s*[0-9]+ - ' "$log"/run-*.log | sed -E 's/^\s*[0-9]+ - //; s/ \(.*//' | sort | uniq -c || echo "  none"
