#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb on a display number it picks itself, and
# optionally openbox as window manager. Both are stopped by PID when the command ends; the
# command's exit status is the script's.
#
#   scripts/xvfb-run-session.sh [--wm] [--size WxH] [--] command [args...]
set -euo pipefail

wm=0
size=1280x800
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=1; shift ;;
    --size) size="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--wm] [--size WxH] [--] command [args...]" >&2
  exit 2
fi

display_file="$(mktemp)"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f "$display_file"
}
trap cleanup EXIT

# Xvfb writes the display number it chose to fd 3 once it accepts connections.
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
  grep -q . "$display_file" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=":$(tr -d '[:space:]' <"$display_file")"
[ "$display" != ":" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY="$display"

if [ "$wm" -eq 1 ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  # openbox names itself before it manages windows; its client list comes once it does.
  for _ in $(seq 200); do
    xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -q 'window id' && break
    xprop -root 2>/dev/null | grep -q '^_NET_CLIENT_LIST_STACKING' && break
    sleep 0.05
  done
fi

status=0
"$@" || status=$?
exit "$status"
