#!/usr/bin/env bash
# Builds the Debian package in a configured and built build folder and checks it as a user gets
# it: its name, version, dependencies and files; installed with dpkg -i as root (unpacked into
# a temporary root otherwise), the installed server through a short MCP session on its own
# Xvfb, and removed again. Then checks the Homebrew formula against the installed binary.
# Usage: scripts/check-package.sh [BUILD_DIR]   (build/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "$build is not a configured build folder"
deb="$build/zelvan-desktop_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || fail "cpack made no $deb"

# What the package declares; the dependencies come from dpkg-shlibdeps, so the shared
# libraries the binary links must be named. A build that takes the static archives in
# (ZELVAN_STATIC_ARCHIVES) links only glibc and the Wayland client libraries. ICU serves only
# the tests and is named in neither.
[ "$(dpkg-deb -f "$deb" Package)" = zelvan-desktop ] || fail "the package is not named zelvan-desktop"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not the project's $version"
depends=" $(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' ' ' | sed 's/([^)]*)//g') "
if grep -q '^ZELVAN_STATIC_ARCHIVES:BOOL=ON$' "$build/CMakeCache.txt"; then
  libraries=(libc6 libwayland-client0 libxkbcommon0)
  for library in libstdc++6 libdeflate0 libxcb1; do
    [[ "$depends" != *" $library"* ]] || fail "Depends names $library, whose archive the binary holds: $depends"
  done
else
  libraries=(libc6 libstdc++6 libdeflate0 libxcb1 libxcb-xtest0)
fi
[[ "$depends" != *" libicu"* ]] || fail "Depends names ICU, which only the tests use: $depends"
for library in "${libraries[@]}"; do
  [[ "$depends" == *" $library "* ]] || fail "Depends lacks $library: $depends"
done

# Exactly the server, its manual page, the copyright file, the README, the license and the notes
# in docs/; for GNOME the input-method engine, its set-up script and the shell extension; for
# KDE the input method and the grant of the installed server: nothing from bench/, tests/ or
# fuzz/.
files="$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print substr($6, 2) }' | sort)"
expected="$({
  printf '%s\n' /usr/bin/zelvan-desktop /usr/share/man/man1/zelvan-desktop.1.gz \
    /usr/share/doc/zelvan-desktop/copyright /usr/share/doc/zelvan-desktop/README.md \
    /usr/share/doc/zelvan-desktop/LICENSE \
    /usr/libexec/zelvan-desktop/zelvan-desktop-ibus-engine /usr/libexec/zelvan-desktop/gnome-session-setup.sh \
    /usr/libexec/zelvan-desktop/zelvan-desktop-kde-input-method /usr/share/applications/zelvan-desktop.desktop
  find docs -name '*.md' | sed 's|^|/usr/share/doc/zelvan-desktop/|'
  (cd packaging && find gnome-shell-extension -type f) | sed 's|^gnome-shell-extension|/usr/share/gnome-shell/extensions|'
} | sort)"
[ "$files" = "$expected" ] || fail "the package holds"$'\n'"$files"$'\n'"instead of"$'\n'"$expected"

# The copyright file holds the whole of LICENSE, the MIT license.
copyright="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zelvan-desktop/copyright)"
[[ "$copyright" == *"$(cat LICENSE)"* ]] || fail "the copyright file does not hold LICENSE"
head -n 1 LICENSE | grep -qx 'MIT License' || fail "LICENSE is no MIT license"

# The manual page names this version and formats without a warning.
page="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/zelvan-desktop.1.gz | gunzip)"
grep -q "^\.TH ZELVAN-DESKTOP 1 .*zelvan-desktop $version" <<<"$page" || fail "the manual page names another version"
warnings="$(groff -man -Tutf8 -ww -z <<<"$page" 2>&1)"
[ -z "$warnings" ] || fail "the manual page: $warnings"

# dpkg gives up at once when another dpkg or apt-get holds its lock: wait for it instead.
dpkg_waiting() {
  local out
  for _ in $(seq 150); do
    out="$(dpkg "$@" 2>&1)" && return 0
    grep -q 'lock' <<<"$out" || break
    sleep 2
  done
  echo "$out" >&2
  return 1
}

installed=false
if [ "$(id -u)" -eq 0 ]; then
  # Checks in other checkouts on this machine install the same package: one at a time.
  exec {lock}>/run/lock/zelvan-desktop-check-package.lock
  flock -w 900 "$lock" || fail "another package check held the lock for 15 minutes"
  if dpkg-query -W -f='${Status}' zelvan-desktop 2>/dev/null | grep -q 'ok installed'; then
    echo "check-package: zelvan-desktop is installed on this machine already; leaving it alone" \
      "and unpacking into a temporary root instead"
  else
    installed=true
  fi
fi

if $installed; then
  trap 'dpkg_waiting -r zelvan-desktop >/dev/null || true' EXIT
  dpkg_waiting -i "$deb" >/dev/null
  status="$(dpkg-query -W -f='${Status} ${Version}' zelvan-desktop)"
  [ "$status" = "install ok installed $version" ] || fail "after dpkg -i: $status"
  for file in $files; do [ -f "$file" ] || fail "dpkg -i did not install $file"; done
  [ "$(man -w zelvan-desktop)" = /usr/share/man/man1/zelvan-desktop.1.gz ] || fail "man does not find the page"
  binary=/usr/bin/zelvan-desktop
else
  root="$(mktemp -d)"
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  binary="$root/usr/bin/zelvan-desktop"
fi

python3 tests/package/installed_session.py "$binary" "$version"
ruby -c packaging/homebrew/zelvan-desktop.rb >/dev/null
ruby tests/package/formula_check.rb packaging/homebrew/zelvan-desktop.rb README.md "$binary" "$version"
ruby tests/package/formula_check_test.rb packaging/homebrew/zelvan-desktop.rb README.md "$binary" "$version"

if $installed; then
  trap - EXIT
  dpkg_waiting -r zelvan-desktop >/dev/null
  if dpkg-query -W -f='${Status}' zelvan-desktop 2>/dev/null | grep -q 'ok installed'; then
    fail "dpkg -r left the package installed"
  fi
  for file in $files; do [ ! -e "$file" ] || fail "dpkg -r left $file"; done
  [ ! -e /usr/share/doc/zelvan-desktop ] || fail "dpkg -r left /usr/share/doc/zelvan-desktop"
fi
echo "check-package: $(basename "$deb") built, $($installed && echo installed with dpkg -i || echo unpacked), run and" \
  "$($installed && echo removed || echo deleted) again"
