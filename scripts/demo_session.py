#!/usr/bin/env python3
"""A short MCP session against the server, printed as it goes: what a client would send
and what the server answers (image data shortened). Usage: demo_session.py BINARY [PNG_OUT]"""
import base64
import json
import subprocess
import sys


def shorten(reply):
    for item in reply.get("result", {}).get("content", []):
        if item.get("type") == "image":
            item["data"] = f"<{len(item['data'])} Base64 characters>"
    return reply


def main():
    binary = sys.argv[1]
    png_out = sys.argv[2] if len(sys.argv) > 2 else None
    server = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    next_id = 0

    def send(method, params=None, show=True):
        nonlocal next_id
        next_id += 1
        request = {"jsonrpc": "2.0", "id": next_id, "method": method}
        if params is not None:
            request["params"] = params
        line = json.dumps(request, ensure_ascii=False)
        server.stdin.write(line.encode() + b"\n")
        server.stdin.flush()
        reply = json.loads(server.stdout.readline())
        if show:
            print("→", line)
            print("←", json.dumps(shorten(json.loads(json.dumps(reply))), ensure_ascii=False))
            print()
        return reply

    def call(name, arguments=None):
        return send("tools/call", {"name": name, "arguments": arguments or {}})

    send("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                        "clientInfo": {"name": "demo", "version": "1"}})
    server.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
    tools = send("tools/list", show=False)["result"]["tools"]
    print("tools/list →", ", ".join(t["name"] for t in tools))
    print()
    call("permissions")
    shot = call("screenshot")
    content = shot.get("result", {}).get("content", [])
    if png_out and content and content[0].get("type") == "image":
        with open(png_out, "wb") as f:
            f.write(base64.b64decode(content[0]["data"]))
        print(f"(screenshot saved to {png_out})\n")
    call("list_windows")
    call("move", {"x": 200, "y": 150})
    call("click", {"x": 200, "y": 150})
    call("type", {"text": "안녕하세요 zelvan"})
    call("key", {"combo": "ctrl+a"})
    call("scroll", {"x": 200, "y": 150, "dy": 2})
    call("key", {"combo": "shift+delete"})
    server.stdin.close()
    server.wait(timeout=10)
    print(f"server exited with status {server.returncode}")


if __name__ == "__main__":
    main()
