#!/usr/bin/env bash
# Makes a Debian 11 (bullseye) root with debootstrap, once, and prints its path. The portable
# Linux build links against its glibc 2.31 and its Wayland client libraries
# (cmake/portable-linux.cmake), and the release check runs that build inside it. It is kept in
# a cache folder outside the checkout, so that every clone and build folder on the machine
# shares one download; a root whose making was cut short has no ready mark and is made anew.
# A root of another architecture (--arch arm64 on an x86-64 machine) is only unpacked, not
# configured: it serves the cross build and runs its binary under qemu-user.
# debootstrap runs as root: it creates device nodes and owners.
# Usage: scripts/debian-root.sh [--arch DEBIAN_ARCH] [CACHE_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "debian-root: $*" >&2
  exit 1
}

arch="$(dpkg --print-architecture)"
if [ "${1:-}" = --arch ]; then
  arch="$2"
  shift 2
fi
foreign=false
[ "$arch" = "$(dpkg --print-architecture)" ] || foreign=true
# What the build needs from the root: the C library and the unwinder of its GCC (whose
# archive predates glibc 2.35's _dl_find_object), the Wayland and xkbcommon client libraries
# with headers, XCB as static archives with headers; for the GNOME back end PipeWire's headers
# (the library itself is loaded at run time) and IBus, which only the engine helper links; for
# the KDE back end Plasma's protocol files.
packages=(libc6-dev libgcc-10-dev libwayland-dev libxkbcommon-dev wayland-protocols
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-xinerama0-dev
  libpipewire-0.3-dev libibus-1.0-dev plasma-wayland-protocols)
# libdeflate and zlib, whose code makes the screenshots' PNG, are this machine's, as in every
# other build: the same bytes at the same speed (with Debian 11's libdeflate 1.7 and zlib
# 1.2.11 a busy 1280 x 800 desktop's PNG came out 4 % larger, and screenshots 5-11 % slower).
# They come to the root's /usr/local. This machine has none of another architecture: a
# foreign root brings Debian 11's.
own=(libdeflate-dev zlib1g-dev)
if $foreign; then
  packages+=("${own[@]}")
  own=()
fi
list="$(IFS=,; echo "${packages[*]}")"
# The name changes with the list, the versions of this machine's archives and the steps below.
key="$({ echo "$list"; [ ${#own[@]} -eq 0 ] || dpkg-query -W "${own[@]}"; sed -n "/^# After debootstrap/,\$p" "$0"; } |
  sha256sum | cut -c1-12)"
cache_home="${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}"
cache="${1:-${cache_home:-/var/cache}/zelvan-desktop}"
root="$cache/debian-11-$arch-$key"

# A root in use is marked so: roots unused for a week are removed when another one is made.
[ -f "$root/.ready" ] && { touch "$root/.ready" 2>/dev/null || true; echo "$root"; exit 0; }
# The user's cache folder, made through sudo unless you are root.
[ "$(id -u)" -eq 0 ] || exec sudo bash "$0" --arch "$arch" "$cache"
command -v debootstrap >/dev/null || fail "debootstrap is missing (scripts/install-deps.sh installs it)"

mkdir -p "$cache"
exec {lock}>"$cache/.debian-11-$arch.lock"
# Another check on this machine may be making the same root: wait for it, then use it.
flock -w 900 "$lock" || fail "another check held $cache for 15 minutes"
[ -f "$root/.ready" ] && { echo "$root"; exit 0; }

# The same Debian archive this machine's apt uses; debootstrap's own default otherwise.
mirror="$(sed -n 's/^URIs: *\([^ ]*\/debian\)\/* *$/\1/p; s/^deb  *\(\[[^]]*\] *\)\?\([^ ]*\/debian\)\/\? .*/\2/p' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -1 || true)"
stage=()
$foreign && stage=(--foreign)

log="$cache/debian-11-$arch.log"
started="$(date +%s)"
# A bounded download, tried twice: a dropped connection is tried again, a stalled mirror fails
# the check instead of holding it for ever.
for attempt in 1 2; do
  rm -rf "$root"
  timeout 600 debootstrap "${stage[@]}" --variant=minbase --arch="$arch" --include="$list" bullseye "$root" \
    ${mirror:+"$mirror"} >"$log" 2>&1 && break
  tail -20 "$log" >&2
  rm -rf "$root"
  [ "$attempt" = 2 ] && fail "debootstrap of bullseye failed twice (log: $log)"
done
find "$cache" -mindepth 2 -maxdepth 2 -path "$cache/debian-11-$arch-*/.ready" -mtime +7 -print |
  while read -r stale; do rm -rf "$(dirname "$stale")"; done
# After debootstrap: --foreign unpacks only the essential packages, the others are unpacked
# here; library links that point at absolute paths would lead the linker out of the root.
if $foreign; then
  for deb in "$root"/var/cache/apt/archives/*.deb; do dpkg-deb -x "$deb" "$root"; done
fi
libraries=("$root/usr/lib")
[ ! -d "$root/usr/lib64" ] || libraries+=("$root/usr/lib64")
find "${libraries[@]}" -type l -lname '/*' | while read -r link; do
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" "$link"
done
libdir="$(dirname "$(ls "$root"/usr/lib/*-linux-gnu/libc.so)")"
if [ ${#own[@]} -gt 0 ]; then
  # This machine's libdeflate and zlib: headers, archives and pkg-config modules under /usr/local.
  mkdir -p "$root/usr/local/include" "$root/usr/local/lib/pkgconfig"
  dpkg -L "${own[@]}" | while read -r file; do
    case "$file" in
      /usr/include/*.h) cp "$file" "$root/usr/local/include/" ;;
      /usr/lib/*.a) cp "$file" "$root/usr/local/lib/" ;;
      /usr/lib/*.pc)
        sed -e 's|^prefix=.*|prefix=/usr/local|' -e 's|^libdir=.*|libdir=${prefix}/lib|' \
          -e 's|^includedir=.*|includedir=${prefix}/include|' "$file" >"$root/usr/local/lib/pkgconfig/$(basename "$file")" ;;
    esac
  done
else
  # Debian 11's libdeflate comes without the pkg-config module that the build asks for.
  printf '%s\n' "prefix=/usr" "libdir=\${prefix}/lib/$(basename "$libdir")" "includedir=\${prefix}/include" "" \
    "Name: libdeflate" "Description: DEFLATE, zlib and gzip compression" \
    "Version: $(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' "$root/usr/include/libdeflate.h")" \
    "Libs: -L\${libdir} -ldeflate" "Cflags: -I\${includedir}" >"$libdir/pkgconfig/libdeflate.pc"
fi
rm -rf "$root/var/cache/apt/archives/"*.deb
touch "$root/.ready"
echo "debian-root: made $root in $(($(date +%s) - started)) s" >&2
echo "$root"
