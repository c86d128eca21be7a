#!/usr/bin/env bash
# The one-time set-up of a GNOME Wayland session for zelvan-desktop, for the user who runs it.
#   before-shell  installs the project's GNOME Shell extension (when no system-wide copy is
#                 found) and enables it in the user's settings. GNOME Shell on Wayland reads new
#                 extensions only when it starts: run this once, then log out and in again.
#   session       checks, in the running session, what the server will use: the extension
#                 answering on the session bus (enabling it there if the shell already knows it)
#                 and IBus for text beyond the keyboard layout. The input-method engine needs no
#                 set-up: the server registers it with IBus while it types.
# Both may be run again at any time; they change nothing that is already in place.
set -euo pipefail

uuid=zelvan-desktop@zelvan.org
here="$(cd "$(dirname "$0")" && pwd)"

die() { echo "gnome-session-setup: $*" >&2; exit 1; }
trap 'die "a step failed (line $LINENO: $BASH_COMMAND)"' ERR

# The extension's files: beside an installed copy of this script (PREFIX/libexec/zelvan-desktop),
# or in the source tree it comes from.
extension_source() {
  local candidate
  for candidate in "$here/../../share/gnome-shell/extensions/$uuid" \
                   "$here/../packaging/gnome-shell-extension/$uuid"; do
    if [ -f "$candidate/metadata.json" ]; then
      (cd "$candidate" && pwd)
      return
    fi
  done
  die "the extension's files ($uuid) are neither installed beside this script nor in its source tree"
}

# A copy in a folder the shell reads for every user (XDG_DATA_DIRS), if there is one.
system_copy() {
  local dir
  IFS=: read -ra dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  for dir in "${dirs[@]}"; do
    if [ -n "$dir" ] && [ -f "$dir/gnome-shell/extensions/$uuid/metadata.json" ]; then
      echo "$dir/gnome-shell/extensions/$uuid"
      return
    fi
  done
}

# Settings are written through dconf on the session bus (unless GSETTINGS_BACKEND names
# another store); without a bus gsettings would keep them in memory and drop them silently.
need_settings() {
  command -v gsettings >/dev/null || die "gsettings is missing: GNOME is not installed"
  gsettings list-keys org.gnome.shell >/dev/null 2>&1 || die "the org.gnome.shell settings are missing: GNOME Shell is not installed"
  if [ "${GSETTINGS_BACKEND:-dconf}" = dconf ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
     [ ! -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus" ]; then
    die "no session bus: run this inside the user's login session"
  fi
}

enable_in_settings() {
  local enabled
  enabled="$(gsettings get org.gnome.shell enabled-extensions)"
  if [[ "$enabled" != *"'$uuid'"* ]]; then
    case "$enabled" in
      "@as []" | "[]") enabled="['$uuid']" ;;
      *) enabled="${enabled%]}, '$uuid']" ;;
    esac
    gsettings set org.gnome.shell enabled-extensions "$enabled"
  fi
  if [ "$(gsettings get org.gnome.shell disable-user-extensions)" = true ]; then
    echo "gnome-session-setup: note: extensions are switched off as a whole (Extensions app); switch them on for $uuid to load" >&2
  fi
}

before_shell() {
  need_settings
  if [ -z "$(system_copy)" ]; then
    local source target
    source="$(extension_source)"
    target="${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$uuid"
    if ! diff -rq "$source" "$target" >/dev/null 2>&1; then
      mkdir -p "$target"
      cp -f "$source"/metadata.json "$source"/extension.js "$target"/
    fi
  fi
  enable_in_settings
  echo "gnome-session-setup: $uuid is installed and enabled; it loads when GNOME Shell next starts (log out and in again)"
}

# Waits up to `limit` seconds (in tenths) for a command to succeed.
wait_for() {
  local limit=$1
  shift
  local tries=$((limit * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

extension_answers() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/zelvan/Desktop/Windows \
    --method org.zelvan.Desktop.Windows.Version
}

session() {
  need_settings
  command -v gdbus >/dev/null || die "gdbus is missing (libglib2.0-bin)"
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 || die "GNOME Shell is not running on this session bus"
  enable_in_settings
  if ! extension_answers >/dev/null 2>&1; then
    # A shell that found the extension when it started loads it now; one that did not
    # (installed after it started) needs the next login.
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.gnome.Shell.Extensions.EnableExtension "$uuid" >/dev/null 2>&1 || true
    wait_for 10 extension_answers ||
      die "the extension $uuid does not answer: run '$0 before-shell', then log out and in again"
  fi
  # GNOME Shell starts ibus-daemon itself, a moment after its own start.
  command -v ibus >/dev/null || die "IBus is not installed: text beyond the keyboard layout cannot be typed (install ibus)"
  wait_for 30 timeout 5 ibus list-engine ||
    die "IBus is not running in this session: text beyond the keyboard layout cannot be typed"
  echo "gnome-session-setup: the extension answers and IBus runs: the session is ready"
}

case "${1:-}" in
  before-shell) before_shell ;;
  session) session ;;
  *) echo "usage: $0 before-shell|session" >&2; exit 2 ;;
esac
