#!/usr/bin/env bash
# Builds the portable Linux binary (cmake/portable-linux.cmake: glibc 2.31 and later) in
# BUILD_DIR against a Debian 11 root of ARCH (scripts/debian-root.sh; this machine's
# architecture by default, or arm64 cross-built on x86-64), and prints the root's path.
# Usage: scripts/portable-build.sh BUILD_DIR [DEBIAN_ARCH]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
root="$(bash scripts/debian-root.sh --arch "${2:-$(dpkg --print-architecture)}")"
# The optimisation of every other build, without the debug information that the stripped
# release drops anyway (a fifth of the compile time; -g changes no code).
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/portable-linux.cmake -DZELVAN_SYSROOT="$root" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DZELVAN_BUILD_TESTS=OFF -DZELVAN_BUILD_BENCH=OFF \
  -DZELVAN_WERROR=ON >/dev/null
ninja -C "$build" -j "$(nproc)" >&2
echo "$root"
