#!/usr/bin/env bash
# Checks what scripts/release.sh left in dist/ as users get it: the file names and SHA256SUMS;
# the portable binary's glibc versions and libraries, and an MCP session inside a Debian 11
# root; the Debian package (scripts/check-package.sh); the bundle, validated by the official
# tool, unpacked and its binary run through a session; the npm tarballs installed offline and
# driven through npx by the official SDK client; server.json against the version and the files.
# TEST_BUILD is a build with the tests, whose x11-probe reports what arrives on the X display.
# Usage: scripts/check-release.sh TEST_BUILD [RELEASE_BUILD]   (Linux; release build: build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
test_build="${1:?usage: scripts/check-release.sh TEST_BUILD [RELEASE_BUILD]}"
release_build="${2:-build-release}"
dist=dist

fail() {
  echo "check-release: $*" >&2
  exit 1
}

version="$(sed -n 's/^project(zelvan-desktop VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
cpu="$(uname -m | sed 's/^x86_64$/x64/; s/^aarch64$/arm64/')"
platform="linux-$cpu"
deb="zelvan-desktop_${version}_$(dpkg --print-architecture).deb"
expected="$(printf '%s\n' SHA256SUMS server.json "zelvan-desktop-$version-$platform.mcpb" \
  "zelvan-desktop-$version-$platform.tar.gz" "zelvan-desktop-$version.tgz" "zelvan-desktop-$platform-$version.tgz" \
  "$deb" | sort)"
[ "$(ls -1 "$dist" | sort)" = "$expected" ] || fail "$dist holds"$'\n'"$(ls -1 "$dist")"$'\n'"instead of"$'\n'"$expected"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)" = "$(grep -vx SHA256SUMS <<<"$expected")" ] ||
  fail "SHA256SUMS does not cover every artefact"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The tarball's binary: no glibc symbol version above 2.31, only glibc and the Wayland client
# libraries loaded, and a session inside Debian 11 (tests/package/debian11_session.py).
tar -xzf "$dist/zelvan-desktop-$version-$platform.tar.gz" -C "$scratch"
folder="$scratch/zelvan-desktop-$version-$platform"
for file in bin/zelvan-desktop share/man/man1/zelvan-desktop.1.gz README.md LICENSE; do
  [ -f "$folder/$file" ] || fail "the tarball lacks $file"
done
root="$(bash scripts/debian-root.sh)"
python3 tests/package/debian11_session.py "$root" "$folder/bin/zelvan-desktop" "$test_build/x11-probe" "$version"

# The Debian package: the tarball's binary; built again from the release build, its
# dependencies, files, installed and run, removed.
dpkg-deb --fsys-tarfile "$dist/$deb" | tar -xO ./usr/bin/zelvan-desktop | cmp -s - "$folder/bin/zelvan-desktop" ||
  fail "$dist/$deb holds another binary than the tarball"
bash scripts/check-package.sh "$release_build"

# The bundle: the official tool validates the manifest it holds and unpacks it; the manifest
# lists the binary's own tools; the binary it starts answers a session.
mcpb="$release_build/mcpb-tools/node_modules/.bin/mcpb"
"$mcpb" unpack "$dist/zelvan-desktop-$version-$platform.mcpb" "$scratch/bundle" >/dev/null
"$mcpb" validate "$scratch/bundle/manifest.json" >/dev/null
python3 - "$scratch/bundle" "$version" <<'EOF'
import json, subprocess, sys
from pathlib import Path
sys.path.insert(0, "scripts")
from release_metadata import tools_of
bundle, version = Path(sys.argv[1]), sys.argv[2]
manifest = json.loads((bundle / "manifest.json").read_text())
def check(condition, what):
    if not condition:
        sys.exit(f"check-release: the bundle's manifest: {what}")
check(manifest["version"] == version and manifest["manifest_version"] == "0.4", manifest)
check(manifest["compatibility"]["platforms"] == ["linux"], manifest["compatibility"])
server = manifest["server"]
check(server["type"] == "binary" and server["mcp_config"]["command"] == "${__dirname}/" + server["entry_point"], server)
binary = bundle / server["entry_point"]
tools = [{"name": t["name"], "description": t["description"]} for t in tools_of(str(binary))]
check(manifest["tools"] == tools, "its tools are not the binary's tools/list")
EOF
python3 tests/package/installed_session.py "$scratch/bundle/server/zelvan-desktop" "$version"

# The npm tarballs, offline, through npx with the official SDK client (tests/clients).
python3 - <<'EOF'
import sys
sys.path.insert(0, "tests/process")
from test_clients import ensure_node_modules
ensure_node_modules()
EOF
(cd tests/clients && node npx_package.test.mjs "$OLDPWD/$dist" "$version") >"$scratch/npx.log" 2>&1 ||
  { cat "$scratch/npx.log"; fail "the npm packages failed"; }
grep -q '^# fail 0$' "$scratch/npx.log" || { cat "$scratch/npx.log"; fail "the npm packages failed"; }
grep 'median' "$scratch/npx.log" | sed 's/^ *# /check-release: /'

# server.json: the project's version, the npm package, each bundle with its checksum.
python3 - "$dist" "$version" <<'EOF'
import hashlib, json, sys
from pathlib import Path
dist, version = Path(sys.argv[1]), sys.argv[2]
entry = json.loads((dist / "server.json").read_text())
packages = entry["packages"]
npm = [p for p in packages if p["registryType"] == "npm"]
bundles = {p["identifier"].rsplit("/", 1)[-1]: p for p in packages if p["registryType"] == "mcpb"}
problems = []
if entry["version"] != version or any(p["version"] != version for p in packages):
    problems.append(f"versions other than {version}")
if [p["identifier"] for p in npm] != ["zelvan-desktop"]:
    problems.append(f"npm packages {npm}")
main = json.loads(__import__("subprocess").run(["tar", "-xzOf", dist / f"zelvan-desktop-{version}.tgz",
                                                  "package/package.json"], capture_output=True, check=True).stdout)
if main["mcpName"] != entry["name"]:
    problems.append(f"mcpName {main['mcpName']} is not {entry['name']}")
for path in dist.glob("*.mcpb"):
    if bundles.get(path.name, {}).get("fileSha256") != hashlib.sha256(path.read_bytes()).hexdigest():
        problems.append(f"{path.name} is missing or has another checksum")
if len(entry["description"]) > 100:
    problems.append("a description longer than 100 characters")
if problems:
    sys.exit("check-release: server.json has " + "; ".join(problems))
EOF
echo "check-release: $(ls "$dist" | grep -vc SHA256SUMS) artefacts of $version checked"
