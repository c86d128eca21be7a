#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one for SECONDS
# (default 15), all at once. Every run starts from the committed seeds in fuzz/corpus/<target>
# and keeps what it finds in <build>/corpus/<target>, so longer runs by hand build on earlier
# ones. A crash leaves its input in <build>/artifacts/ and fails the script.
# With --build DIR it runs the targets of DIR instead, a build configured with
# -DZELVAN_FUZZ=ON (the test command's build-sanitizers/, where the tests run too), and builds
# them there if need be.
# Usage: scripts/fuzz.sh [--build DIR] [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
if [ "${1:-}" = --build ]; then
  build="$2"
  shift 2
fi
seconds="${1:-15}"
shift || true

if [ "$build" = build-fuzz ]; then
  compiler=""
  for candidate in clang++-16 clang++-17 clang++-18 clang++-19 clang++; do
    if command -v "$candidate" >/dev/null; then
      major="$("$candidate" -dumpversion | cut -d. -f1)"
      if [ "$major" -ge 16 ]; then compiler="$candidate"; break; fi
    fi
  done
  if [ -z "$compiler" ]; then
    echo "fuzz: no clang 16 or newer found (scripts/install-deps.sh installs clang-16)" >&2
    exit 1
  fi
  CXX="$compiler" cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAN_FUZZ=ON \
    -DZELVAN_BUILD_TESTS=OFF -DZELVAN_BUILD_BENCH=OFF -DZELVAN_WERROR=ON >/dev/null
elif ! grep -qx 'ZELVAN_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "fuzz: $build is not a build configured with -DZELVAN_FUZZ=ON" >&2
  exit 1
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" _fuzz.cpp)"); done
fi
ninja -C "$build" "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$target-")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  "$build/fuzz/${target}_fuzz" "${options[@]}" "$build/corpus/$target" "fuzz/corpus/$target" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
passed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs="$(grep -ao 'Done [0-9]* runs in [0-9]* second' "$build/logs/$target.log" | tail -1)"
    echo "fuzz $target: clean, ${runs#Done }s"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz $target: FAILED ($build/logs/$target.log)"
    grep -aE 'invariant broken|ERROR|SUMMARY|Test unit written' "$build/logs/$target.log" | head -5
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
