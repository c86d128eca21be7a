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
    png_prefix = sys.argv[2] if len(sys.argv) > 2 else None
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

    screenshots = 0

    def screenshot():
        """Takes a screenshot, saves its PNG, and returns its information object."""
        nonlocal screenshots
        content = call("screenshot").get("result", {}).get("content", [])
        if len(content) != 2 or content[0].get("type") != "image":
            return None
        screenshots += 1
        if png_prefix:
            path = f"{png_prefix}-{screenshots}.png"
            with open(path, "wb") as f:
                f.write(base64.b64decode(content[0]["data"]))
            print(f"(screenshot saved to {path})\n")
        return json.loads(content[1]["text"])

    send("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                        "clientInfo": {"name": "demo", "version": "1"}})
    server.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
    tools = send("tools/list", show=False)["result"]["tools"]
    print("tools/list →", ", ".join(t["name"] for t in tools))
    print()
    call("permissions")
    info = screenshot()
    listed = call("list_windows").get("result", {}).get("content", [{}])[0].get("text", "{}")
    windows = json.loads(listed).get("windows", []) if listed.startswith("{") else []
    terminal = next((w for w in windows if "demo terminal" in w["title"]), None)
    call("focus_window", {"title": "ZELVAN DEMO TERMINAL"})
    if info and terminal:
        # Window geometry is in screen points; the pointer tools take screenshot pixels.
        scale = info["scale"] or 1.0
        x = (terminal["x"] - info["screen_origin"][0] + terminal["width"] / 2) / scale
        y = (terminal["y"] - info["screen_origin"][1] + terminal["height"] / 2) / scale
        call("click", {"x": round(x, 1), "y": round(y, 1)})
    call("type", {"text": "echo 'typed by zelvan-desktop: café, 안녕하세요'"})
    call("key", {"combo": "enter"})
    call("key", {"combo": "shift+delete"})
    call("scroll", {"x": 300, "y": 300, "dy": 2})
    screenshot()
    server.stdin.close()
    server.wait(timeout=10)
    print(f"server exited with status {server.returncode}")


if __name__ == "__main__":
    main()
