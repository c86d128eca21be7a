#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need, from Debian's packages.
# Runs apt-get as root directly, through sudo otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libdeflate-dev libicu-dev libpng-dev zlib1g-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-xinerama0-dev
  libxcb-ewmh-dev libxcb-icccm4-dev libxcb-keysyms1-dev
  xvfb x11-xserver-utils x11-utils xdotool openbox xserver-xephyr xterm
  python3 fonts-dejavu-core fonts-nanum
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
