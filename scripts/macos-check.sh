#!/usr/bin/env bash
# The first run on a Mac, in one command: builds the server and its tests, runs the unit and
# process tests, builds a small window of its own (tests/macos/check_window.m) and drives the
# built server through an MCP session against it (scripts/macos_check.py): a screenshot, a
# click and a drag, list_windows and focus_window, typing with the U.S. and the Korean 2-Set
# input sources, cmd+a and cmd+c under 2-Set, `key ?` and digits, and whether key code 0 stays
# down after a string event. It prints one line per check and a summary; docs/macos.md says
# what each settles.
#
# Run it in a terminal that has Screen Recording and Accessibility (System Settings > Privacy &
# Security), with the U.S. and the 2-Set Korean input sources enabled, and leave the mouse and
# keyboard alone while it runs. Needs Xcode's command-line tools and Homebrew's
# cmake ninja libdeflate pkgconf googletest libpng.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
usage: scripts/macos-check.sh [--build DIR] [--no-build] [--only CHECK,...]
  --build DIR   the build folder (build-macos-check by default)
  --no-build    take the server and the window already built in DIR; no build, no unit tests
  --only LIST   run only these session checks, by name, e.g. "key ?,key 1"
USAGE
}

build="build-macos-check"
run_build=true
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build="$2"; shift 2 ;;
    --no-build) run_build=false; shift ;;
    --only) [ $# -ge 2 ] || { usage >&2; exit 2; }; only="$2"; shift 2 ;;
    *) usage >&2; exit 2 ;;
  esac
done

system="$(uname -s)"
if [ "$system" != Darwin ]; then
  echo "macos-check: this checks the macOS back end on a Mac; this system is $system" >&2
  exit 2
fi

# Results of the steps before the session, in the session's report format.
prior="$(mktemp)"
trap 'rm -f "$prior"' EXIT
record() { printf '%s %s: %s\n' "$1" "$2" "$3" >>"$prior"; }
report_only() { python3 scripts/macos_check.py --prior "$prior" --report-only; }

server="$build/zelvan-desktop"
window="$build/macos-check-window"
if $run_build; then
  mkdir -p "$build"
  log="$build/macos-check.log"
  : >"$log"
  what="macOS $(sw_vers -productVersion), $(xcodebuild -version 2>/dev/null | head -n 1), $(uname -m)"
  if cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAN_WERROR=ON \
    -DZELVAN_BUILD_BENCH=OFF -DCMAKE_PREFIX_PATH="$(brew --prefix)" >>"$log" 2>&1 &&
    ninja -C "$build" >>"$log" 2>&1; then
    record PASS build "$what, warnings as errors"
  else
    record FAIL build "$what; see $log"
    report_only
    exit 1
  fi
  # The real clients' capture and window-list cases run here too: this terminal may capture.
  if ZELVAN_LIVE_DESKTOP=1 ctest --test-dir "$build" --output-on-failure -j 4 >>"$log" 2>&1; then
    record PASS "unit and process tests" "$(grep -E 'tests passed' "$log" | tail -n 1)"
  else
    record FAIL "unit and process tests" "$(grep -E 'tests passed' "$log" | tail -n 1); see $log"
  fi
  if clang -fobjc-arc -Wall -Wextra -Werror -O1 -framework AppKit -framework Carbon \
    -o "$window" tests/macos/check_window.m >>"$log" 2>&1; then
    record PASS "check window built" "$window"
  else
    record FAIL "check window built" "see $log"
    report_only
    exit 1
  fi
fi
for file in "$server" "$window"; do
  if [ ! -x "$file" ]; then
    record FAIL "$(basename "$file")" "$file is not built"
    report_only
    exit 1
  fi
done

session=(python3 scripts/macos_check.py --server "$(printf '%q' "$server")" --window "$(printf '%q' "$window")"
  --prior "$prior")
[ -z "$only" ] || session+=(--only "$only")
"${session[@]}"
