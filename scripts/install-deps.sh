#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need, from Debian's packages.
# Runs apt-get as root directly, through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev libpng-dev zlib1g-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-xinerama0-dev
  xvfb x11-xserver-utils x11-utils x11-xkb-utils xkb-data xdotool openbox xserver-xephyr xterm
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev sway foot weston xwayland
  python3 fonts-dejavu-core fonts-nanum
  clang-16 libclang-rt-16-dev valgrind
  libc++-16-dev libc++abi-16-dev googletest locales
)
# GNOME: IBus for the input-method engine helper (it alone links libibus); a headless GNOME
# Shell, IBus, PipeWire and GTK 4 with Python's bindings for its end-to-end tests.
packages+=(libibus-1.0-dev gnome-shell mutter ibus pipewire wireplumber dbus-daemon python3-gi gir1.2-gtk-4.0
           gir1.2-ibus-1.0)
# ICU only for the tests: lower-casing is checked against it for every code point. The server
# does not link it.
packages+=(libicu-dev)
# The GNOME back end's tests: a headless GNOME Shell with PipeWire, IBus and GTK 4 clients. The
# server loads libpipewire only inside a GNOME session; its headers are for the build.
packages+=(gnome-shell mutter pipewire pipewire-bin wireplumber libpipewire-0.3-dev dbus-daemon dbus-bin
  libglib2.0-bin ibus python3-gi gir1.2-gtk-4.0)
# The KDE back end's tests: a headless KWin; kbuildsycoca5 builds the cache KWin finds grants in.
packages+=(kwin-wayland libkf5service-bin plasma-wayland-protocols)
# Node.js and npm run the real-client tests; a machine that has its own Node.js keeps it.
command -v npm >/dev/null || packages+=(nodejs npm)
# The Windows build: the mingw-w64 cross compiler (posix threads) with zlib, and 64-bit Wine to
# test it on Xvfb ("wine32 is missing" is only a warning).
packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 libwine)
# The package check: cpack's Debian generator (dpkg-shlibdeps, file), the manual page, the
# Homebrew formula.
packages+=(dpkg-dev file groff-base man-db ruby)
# The release check: a Debian 11 root for the portable build and its session.
packages+=(debootstrap debian-archive-keyring binutils)
# On x86-64 the arm64 portable build is cross-built and run under qemu-user as well.
[ "$(dpkg --print-architecture)" != amd64 ] || packages+=(g++-aarch64-linux-gnu qemu-user-static)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A locale with a decimal comma, for the test that JSON numbers read the same under it.
locale -a | grep -qix 'de_DE.utf8' || "${as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
