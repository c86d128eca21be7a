#!/usr/bin/env bash
# Cross-builds the portable binary for another architecture (arm64 on an x86-64 machine) and
# runs it inside a Debian 11 root of that architecture under qemu-user, through the session of
# tests/package/debian11_session.py: the build that the hosted release job makes natively on
# an arm64 runner, checked here before it gets there. TEST_BUILD has the x11-probe.
# Usage: scripts/check-cross-build.sh DEBIAN_ARCH TEST_BUILD   (builds in build-release-ARCH)
set -euo pipefail
cd "$(dirname "$0")/.."
arch="$1"
test_build="$2"
version="$(sed -n 's/^project(zelvan-desktop VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
root="$(bash scripts/portable-build.sh "build-release-$arch" "$arch")"
python3 tests/package/debian11_session.py "$root" "build-release-$arch/zelvan-desktop" "$test_build/x11-probe" "$version"
