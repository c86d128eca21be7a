#!/usr/bin/env bash
# Builds into dist/ every release artefact this machine can make, and SHA256SUMS over them:
#   zelvan-desktop-VERSION-OS-ARCH.tar.gz   what `cmake --install` puts under a prefix (the
#                                           binary, its manual page, README, license, notes),
#                                           with README.md and LICENSE at the top as well
#   zelvan-desktop_VERSION_ARCH.deb         (Linux) the Debian package of the same binary
#   zelvan-desktop-VERSION-OS-ARCH.mcpb     the bundle assistant applications install by opening it
#   zelvan-desktop-OS-ARCH-VERSION.tgz      the npm package of this platform's binary
#   zelvan-desktop-VERSION.tgz              the npm package zelvan-desktop, whose command starts it
#   server.json                             the MCP Registry entry
# On Linux the binary is the portable build (cmake/portable-linux.cmake: glibc 2.31 and later),
# on macOS a universal one (arm64 and x86_64). Every file the install rules add (a helper
# program, a desktop extension) comes along in the tarball, the .deb and the platform packages.
# scripts/check-release.sh checks the result. Usage: scripts/release.sh [BUILD_DIR] (build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-release}"
dist=dist

fail() {
  echo "release: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(zelvan-desktop VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no version in CMakeLists.txt"

# The names of Node.js (process.platform, process.arch), which npm's os and cpu fields use.
case "$(uname -s)" in
  Linux) os=linux ;;
  Darwin) os=darwin ;;
  *) fail "no release build for $(uname -s) yet" ;;
esac
case "$(uname -m)" in
  x86_64 | amd64) cpu=x64 ;;
  aarch64 | arm64) cpu=arm64 ;;
  *) fail "no release build for $(uname -m) yet" ;;
esac

if [ "$os" = linux ]; then
  bash scripts/portable-build.sh "$build" >/dev/null
  platforms=("$cpu")
else
  # One binary for both kinds of Mac; the npm package of each holds it.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVAN_BUILD_TESTS=OFF \
    -DZELVAN_BUILD_BENCH=OFF -DZELVAN_WERROR=ON -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" >/dev/null
  ninja -C "$build" -j "$(getconf _NPROCESSORS_ONLN)"
  platforms=(arm64 x64)
fi

rm -rf "$dist"
mkdir -p "$dist"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
binary="$stage/prefix/bin/zelvan-desktop"

# The tarball: the install tree under one folder, to unpack into a prefix or anywhere.
cmake --install "$build" --prefix "$stage/prefix" --strip >/dev/null
# The tarball's and the bundle's platform: the Mac binary is one for both architectures.
platform="$os-$cpu"
[ "$os" = darwin ] && platform=darwin-universal
folder="zelvan-desktop-$version-$platform"
mkdir "$stage/$folder"
cp -R "$stage/prefix/." "$stage/$folder/"
cp README.md LICENSE "$stage/$folder/"
tar -C "$stage" -czf "$dist/$folder.tar.gz" --owner=0 --group=0 "$folder" 2>/dev/null ||
  tar -C "$stage" -czf "$dist/$folder.tar.gz" "$folder"

# The Debian package, from the same install rules.
if [ "$os" = linux ]; then
  (cd "$build" && cpack -G DEB >/dev/null)
  cp "$build/zelvan-desktop_${version}_$(dpkg --print-architecture).deb" "$dist/"
fi

# The bundle: the manifest lists the binary's own tools; the official tool validates and packs.
mcpb_tools="$build/mcpb-tools"
mkdir -p "$mcpb_tools"
cp packaging/mcpb/package.json packaging/mcpb/package-lock.json "$mcpb_tools/"
if [ ! -x "$mcpb_tools/node_modules/.bin/mcpb" ] || [ "$mcpb_tools/node_modules/.package-lock.json" -ot packaging/mcpb/package-lock.json ]; then
  (cd "$mcpb_tools" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
mcpb="$(cd "$mcpb_tools" && pwd)/node_modules/.bin/mcpb"
bundle="$stage/bundle"
mkdir -p "$bundle/server"
cp -R "$stage/prefix/bin/." "$bundle/server/"
[ -d "$stage/prefix/libexec" ] && cp -R "$stage/prefix/libexec" "$bundle/"
cp README.md LICENSE "$bundle/"
python3 scripts/release_metadata.py mcpb-manifest "$binary" "$version" "$os" "$bundle/manifest.json"
"$mcpb" validate "$bundle/manifest.json" >/dev/null
"$mcpb" pack "$bundle" "$dist/zelvan-desktop-$version-$platform.mcpb" >/dev/null

# The npm packages: one per platform with the binary (and whatever else the install tree has
# beside bin/, such as libexec/), and zelvan-desktop, whose command starts the right one.
for platform_cpu in "${platforms[@]}"; do
  package="$stage/npm-$os-$platform_cpu"
  mkdir -p "$package"
  cp -R "$stage/prefix/bin" "$package/"
  [ -d "$stage/prefix/libexec" ] && cp -R "$stage/prefix/libexec" "$package/"
  cp LICENSE "$package/"
  printf '%s\n' "# zelvan-desktop-$os-$platform_cpu" "" \
    "The prebuilt zelvan-desktop $version for $os on $platform_cpu, installed by the package" \
    "\`zelvan-desktop\`, which starts it. Install that one instead." >"$package/README.md"
  python3 scripts/release_metadata.py npm-platform "$version" "$os" "$platform_cpu" "$package/package.json"
  (cd "$package" && npm pack --pack-destination "$OLDPWD/$dist" --loglevel=error >/dev/null)
done
main="$stage/npm-main"
mkdir -p "$main"
cp -R packaging/npm/. "$main/"
cp README.md LICENSE "$main/"
python3 scripts/release_metadata.py npm-main "$version" "$main/package.json"
(cd "$main" && npm pack --pack-destination "$OLDPWD/$dist" --loglevel=error >/dev/null)

python3 scripts/release_metadata.py server-json "$version" "$dist" "$dist/server.json"
# macOS has shasum where Linux has sha256sum; both write the same lines.
sums=(sha256sum)
command -v sha256sum >/dev/null || sums=(shasum -a 256)
(cd "$dist" && "${sums[@]}" -- * >SHA256SUMS)
echo "release: $dist/ holds"
(cd "$dist" && ls -1)
