#!/usr/bin/env python3
"""The descriptions that go with the release artefacts, written from the project's one version
and, for the bundle, from the binary's own tools/list, so that neither can drift:
  release_metadata.py mcpb-manifest BINARY VERSION PLATFORM OUT   manifest.json of a .mcpb bundle
  release_metadata.py npm-platform VERSION OS CPU OUT             package.json of a platform package
  release_metadata.py npm-main VERSION OUT                        package.json of the zelvan-desktop package
  release_metadata.py server-json VERSION DIST OUT                server.json for the MCP Registry
"""

import hashlib
import json
import subprocess
import sys
from pathlib import Path

NAME = "zelvan-desktop"
DESCRIPTION = "Desktop-control MCP server for AI assistants: screenshots, mouse, keyboard, windows"
# The project has no public home yet: the same placeholder as the Homebrew formula's, which a
# release replaces.
HOMEPAGE = "https://zelvan-desktop.invalid/"
REPOSITORY = {"type": "git", "url": "https://zelvan-desktop.invalid/zelvan-desktop.git"}
RELEASES = "https://zelvan-desktop.invalid/releases"
# The MCP Registry's name: the reverse of the home's domain, with the server's name.
REGISTRY_NAME = f"invalid.zelvan-desktop/{NAME}"
AUTHOR = "zelvan-desktop developers"
# The npm platform packages: (process.platform, process.arch) of Node.js. A platform is listed
# once its release job builds it (the Windows back end has none yet).
NPM_PLATFORMS = [("linux", "x64"), ("linux", "arm64"), ("darwin", "x64"), ("darwin", "arm64")]


def write(path, document):
    Path(path).write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def tools_of(binary):
    """The binary's tools/list, asked of it as a client does."""
    lines = [{"jsonrpc": "2.0", "id": 1, "method": "initialize",
              "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                         "clientInfo": {"name": "release", "version": "1"}}},
             {"jsonrpc": "2.0", "method": "notifications/initialized"},
             {"jsonrpc": "2.0", "id": 2, "method": "tools/list"}]
    out = subprocess.run([binary], input="".join(json.dumps(line) + "\n" for line in lines),
                         capture_output=True, text=True, timeout=30, check=True, env={}).stdout
    replies = {reply.get("id"): reply for reply in map(json.loads, out.splitlines())}
    return replies[2]["result"]["tools"]


def mcpb_manifest(binary, version, platform, out):
    executable = f"{NAME}.exe" if platform == "win32" else NAME
    write(out, {
        "manifest_version": "0.4",
        "name": NAME,
        "display_name": "Zelvan Desktop",
        "version": version,
        "description": DESCRIPTION,
        "long_description": "Lets the assistant see the screen, move and click the mouse, scroll, type text "
                            "(Korean included), press key combinations, list windows and bring one to the front.",
        "author": {"name": AUTHOR},
        "repository": REPOSITORY,
        "homepage": HOMEPAGE,
        "license": "MIT",
        "keywords": ["desktop", "screenshot", "mouse", "keyboard", "automation"],
        "server": {
            "type": "binary",
            "entry_point": f"server/{executable}",
            "mcp_config": {"command": "${__dirname}/server/" + executable, "args": []},
        },
        "tools": [{"name": tool["name"], "description": tool["description"]} for tool in tools_of(binary)],
        "tools_generated": False,
        "compatibility": {"platforms": [platform]},
    })


def npm_common(version):
    return {"version": version, "description": DESCRIPTION, "license": "MIT", "homepage": HOMEPAGE,
            "repository": REPOSITORY, "author": AUTHOR}


def npm_platform(version, os_name, cpu, out):
    write(out, {"name": f"{NAME}-{os_name}-{cpu}", **npm_common(version),
                "os": [os_name], "cpu": [cpu], "preferUnplugged": True})


def npm_main(version, out):
    write(out, {"name": NAME, **npm_common(version),
                "keywords": ["mcp", "mcp-server", "desktop", "screenshot", "automation"],
                "bin": {NAME: f"bin/{NAME}"},
                "scripts": {"postinstall": "node install.js"},
                "engines": {"node": ">=18"},
                "mcpName": REGISTRY_NAME,
                "optionalDependencies": {f"{NAME}-{o}-{c}": version for o, c in NPM_PLATFORMS}})


def server_json(version, dist, out):
    bundles = []
    for bundle in sorted(Path(dist).glob(f"{NAME}-{version}-*.mcpb")):
        bundles.append({"registryType": "mcpb", "identifier": f"{RELEASES}/v{version}/{bundle.name}",
                        "version": version,
                        "fileSha256": hashlib.sha256(bundle.read_bytes()).hexdigest(),
                        "transport": {"type": "stdio"}})
    write(out, {
        "$schema": "https://static.modelcontextprotocol.io/schemas/2025-12-11/server.schema.json",
        "name": REGISTRY_NAME,
        "title": "Zelvan Desktop",
        "description": DESCRIPTION,
        "version": version,
        "websiteUrl": HOMEPAGE,
        "repository": {"url": REPOSITORY["url"], "source": "git"},
        "packages": [{"registryType": "npm", "identifier": NAME, "version": version,
                      "transport": {"type": "stdio"}}] + bundles,
    })


def main():
    command, *args = sys.argv[1:]
    {"mcpb-manifest": mcpb_manifest, "npm-platform": npm_platform, "npm-main": npm_main,
     "server-json": server_json}[command](*args)


if __name__ == "__main__":
    main()
