#!/usr/bin/env bash
# One-time set-up of a KDE Plasma (Wayland) session for zelvan-desktop, run as the desktop's
# user.
#
#   kde-session-setup.sh before-compositor SERVER   before KWin starts (then log in again)
#   kde-session-setup.sh session SERVER             inside the running session
#
# KWin grants its restricted Wayland globals and D-Bus interfaces to a client whose executable
# (as /proc/PID/exe names it) is the Exec= of a .desktop file that lists them. SERVER must
# therefore be the exact binary the MCP client starts; a wrapper script never matches, since
# KWin sees the interpreter. Both steps are idempotent and rewrite only what differs.
set -euo pipefail

usage() {
  echo "usage: $0 before-compositor|session SERVER" >&2
  exit 2
}

[ $# -eq 2 ] || usage
step=$1
server=$(readlink -f -- "$2") || { echo "$0: $2: no such file" >&2; exit 1; }
[ -x "$server" ] || { echo "$0: $server is not an executable" >&2; exit 1; }

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
applications=$data_home/applications
# One grant file per binary path, so a build folder's server and the installed one are granted
# side by side.
grant=$applications/zelvan-desktop-$(printf '%s' "$server" | cksum | cut -d' ' -f1).desktop
# The input method KWin starts: the one next to the server, else the installed one.
input_method=$(dirname -- "$server")/zelvan-desktop-kde-input-method
[ -x "$input_method" ] || input_method=$(dirname -- "$server")/../libexec/zelvan-desktop/zelvan-desktop-kde-input-method

# Writes $2 to $1 unless it already holds exactly that.
write_if_different() {
  if [ ! -f "$1" ] || [ "$(cat -- "$1")" != "$2" ]; then
    mkdir -p -- "$(dirname -- "$1")"
    printf '%s\n' "$2" > "$1.tmp.$$"
    mv -f -- "$1.tmp.$$" "$1"
  fi
}

grant_file() {
  write_if_different "$grant" "[Desktop Entry]
Type=Application
Name=zelvan-desktop
Comment=Desktop control for AI assistants: input and screenshots
Exec=$server
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2"
  # KWin looks the grant up in KService's cache; building it now spares KWin the rebuild.
  if command -v kbuildsycoca5 >/dev/null; then
    kbuildsycoca5 >/dev/null 2>&1 || true
  fi
}

# KWin's InputMethod setting names a .desktop file, whose Exec= it starts; Plasma lists such
# files as virtual keyboards.
input_method_entry=$applications/zelvan-desktop-kde-input-method.desktop

input_method_setting() {
  [ -x "$input_method" ] || return 0
  write_if_different "$input_method_entry" "[Desktop Entry]
Type=Application
Name=zelvan-desktop text input
Comment=Types the text zelvan-desktop sends, in any script
Exec=$(readlink -f -- "$input_method")
NoDisplay=true
X-KDE-Wayland-VirtualKeyboard=true"
  # kwriteconfig5 where Plasma has it; the same key written by hand otherwise.
  if command -v kwriteconfig5 >/dev/null; then
    kwriteconfig5 --file kwinrc --group Wayland --key InputMethod "$input_method_entry"
  else
    python3 - "$config_home/kwinrc" "$input_method_entry" <<'EOF'
import configparser, os, sys
rc, method = sys.argv[1], sys.argv[2]
config = configparser.RawConfigParser(strict=False, interpolation=None)
config.optionxform = str
config.read(rc)
if config.has_section("Wayland") and config.get("Wayland", "InputMethod", fallback=None) == method:
    sys.exit(0)
if not config.has_section("Wayland"):
    config.add_section("Wayland")
config.set("Wayland", "InputMethod", method)
os.makedirs(os.path.dirname(rc), exist_ok=True)
with open(rc, "w") as f:
    config.write(f, space_around_delimiters=False)
EOF
  fi
}

case $step in
  before-compositor)
    grant_file
    input_method_setting
    echo "granted $server (fake input, screenshots) in $grant"
    if [ -x "$input_method" ]; then
      echo "KWin's input method is now $input_method; log in again (or restart KWin) for both to apply"
    else
      echo "no input method found beside $server: text beyond the keyboard layout stays refused"
    fi
    ;;
  session)
    # KWin honours a grant file written while it runs; nothing else needs the live session.
    grant_file
    echo "granted $server (fake input, screenshots) in $grant"
    ;;
  *)
    usage
    ;;
esac
