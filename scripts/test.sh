#!/usr/bin/env bash
# Installs what the tests need, validates the hosted CI workflow, builds, and runs every test
# (unit, process, and end-to-end tests on private Xvfb servers and headless compositors) twice:
# in a GCC build, and in a clang build under AddressSanitizer and UndefinedBehaviorSanitizer,
# whose fuzz targets then run for a short while; between the two, the Windows build under Wine;
# then the unit and process tests of a clang build with libc++; then checks the Debian package
# and the release artefacts. Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs="$(nproc)"
# Most end-to-end tests spend their time waiting on X servers, compositors and clients, so
# ctest runs twice as many tests at once as there are cores.
tests=$((2 * jobs))

# The hosted CI workflow (macOS and Ubuntu runners) cannot run here: a workflow linter checks it.
bash scripts/lint-workflows.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAN_BUILD_TESTS=ON -DZELVAN_BUILD_BENCH=ON \
  -DZELVAN_WERROR=ON >/dev/null
ninja -C build -j "$jobs"
(cd build && ctest --output-on-failure -j "$tests")

# The Windows build, cross-compiled with mingw-w64 and tested end to end under Wine on Xvfb;
# its protocol replies are compared with those of the GCC build above.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAN_BUILD_BENCH=OFF -DZELVAN_WERROR=ON \
  -DZELVAN_REFERENCE_SERVER="$PWD/build/zelvan-desktop" >/dev/null
ninja -C build-windows -j "$jobs"
(cd build-windows && ctest --output-on-failure -j "$tests")

# The sanitizers with the second compiler, which catches what GCC lets through (a clang build
# of its own would add nothing), and libFuzzer's coverage (ZELVAN_FUZZ implies the sanitizers),
# so that the fuzz targets build here as well and need no build of their own. clang compiles
# the C files too, for the coverage flag.
CC=clang-16 CXX=clang++-16 cmake -S . -B build-sanitizers -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVAN_FUZZ=ON -DZELVAN_BUILD_BENCH=OFF -DZELVAN_WERROR=ON >/dev/null
ninja -C build-sanitizers -j "$jobs"
(cd build-sanitizers && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$tests")
bash scripts/fuzz.sh --build build-sanitizers 15

# Apple's C++ library is libc++: the same library here catches what it lacks (floating-point
# from_chars) and the headers it does not pull in, before a Mac does. GoogleTest is built with
# it. The end-to-end tests already ran twice above.
CXX=clang++-16 CXXFLAGS=-stdlib=libc++ cmake -S . -B build-libcxx -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVAN_BUILD_BENCH=OFF -DZELVAN_WERROR=ON -DZELVAN_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
ninja -C build-libcxx -j "$jobs"
(cd build-libcxx && ctest --output-on-failure -j "$tests" --label-exclude e2e)

# The Debian package of the GCC build: built, installed, run through an MCP session, removed.
bash scripts/check-package.sh build

# The release artefacts of this machine as users get them (scripts/release.sh): the portable
# binary inside a Debian 11 root, the .deb, the bundle, the npm packages through npx.
bash scripts/release.sh
bash scripts/check-release.sh build
# The arm64 binary of the hosted release job, cross-built here and run under qemu-user.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  bash scripts/check-cross-build.sh arm64 build
fi
