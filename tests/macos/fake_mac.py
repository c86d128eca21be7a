#!/usr/bin/env python3
"""A pretend Mac for the unit test of scripts/macos_check.py: the server (`fake_mac.py server`,
MCP over stdio with the tools the check calls) and the check window (`fake_mac.py window ...`,
the commands of tests/macos/check_window.m), sharing one desktop in the JSON file that
FAKE_MAC_STATE names. The screen is 800 x 520 points, its screenshot 400 x 260 pixels; the
keyboard is a U.S. one. FAKE_MAC_FAULTS lists faults to show, comma-separated:
    keypad      digits arrive from the numeric keypad (key code 83 for 1)
    no-shift    '?' is pressed without Shift, so '/' arrives
    key-zero    key code 0 stays down after a string event
    colour      the pad shows another colour than it paints
    lost-emoji  typed text arrives without its emoji
FAKE_MAC_SOURCES lists the enabled input sources (both the check uses, by default).
"""
import base64
import json
import os
import pathlib
import signal
import struct
import sys
import zlib

STATE = pathlib.Path(os.environ.get("FAKE_MAC_STATE", "/nonexistent"))
FAULTS = set(filter(None, os.environ.get("FAKE_MAC_FAULTS", "").split(",")))
SOURCES = os.environ.get("FAKE_MAC_SOURCES", "com.apple.keylayout.US,com.apple.inputmethod.Korean.2SetKorean")
SCREEN = (800, 520)
SHOT = (400, 260)
FRAME = [100, 92, 480, 348]
PAD = [100, 120, 480, 160]
TEXT_AREA = [100, 280, 480, 160]
SHIFT = 0x00020000
# The U.S. keys of the characters the check presses: (code, needs Shift).
KEYS = {"?": (44, True), "/": (44, False), "1": (18, False), "a": (0, False), "c": (8, False)}


def load():
    return json.loads(STATE.read_text())


def save(state):
    spare = STATE.with_suffix(".new")
    spare.write_text(json.dumps(state))
    spare.replace(STATE)


def report(state, **event):
    with open(state["log"], "a") as log:
        log.write(json.dumps(event) + "\n")


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def to_points(x, y):
    return x * SCREEN[0] / SHOT[0], y * SCREEN[1] / SHOT[1]


def png():
    colour = (180, 0, 255) if "colour" in FAULTS else (255, 0, 255)
    rows = []
    for py in range(SHOT[1]):
        row = bytearray(b"\x00")
        for px in range(SHOT[0]):
            row += bytes(colour if inside(PAD, *to_points(px, py)) else (90, 90, 90))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SHOT[0], SHOT[1], 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


def set_text(state, text):
    state["text"] = text
    state["selected"] = False
    report(state, event="text", text=text)


def press(state, combo):
    *modifiers, key = combo.split("+")
    if modifiers == ["cmd"] and key == "a":
        state["selected"] = True
    elif modifiers == ["cmd"] and key == "c":
        state["pasteboard"] = state["text"] if state["selected"] else ""
    elif key == "backspace":
        report(state, event="key", code=51, chars="\x7f", flags=0)
        set_text(state, "" if state["selected"] else state["text"][:-1])
    else:
        code, shifted = KEYS[key]
        if key == "?" and "no-shift" in FAULTS:
            key, shifted = "/", False
        if key.isdigit() and "keypad" in FAULTS:
            code = 83
        report(state, event="key", code=code, chars=key, flags=SHIFT if shifted else 0)
        set_text(state, key if state["selected"] else state["text"] + key)


def call(name, arguments):
    state = load()
    if name == "screenshot":
        info = {"width": SHOT[0], "height": SHOT[1], "screen_origin": [0, 0], "screen_size": list(SCREEN)}
        return [{"type": "image", "mimeType": "image/png", "data": base64.b64encode(png()).decode()},
                {"type": "text", "text": json.dumps(info)}]
    if name == "click":
        x, y = to_points(arguments["x"], arguments["y"])
        if inside(PAD, x, y):
            report(state, event="mouse", kind="down", x=x, y=y)
            report(state, event="mouse", kind="up", x=x, y=y)
        text = f"clicked left at screen ({round(x)}, {round(y)})"
    elif name == "drag":
        (x1, y1), (x2, y2) = to_points(arguments["x1"], arguments["y1"]), to_points(arguments["x2"], arguments["y2"])
        report(state, event="mouse", kind="down", x=x1, y=y1)
        report(state, event="mouse", kind="dragged", x=(x1 + x2) / 2, y=(y1 + y2) / 2)
        report(state, event="mouse", kind="up", x=x2, y=y2)
        text = "dragged"
    elif name == "type":
        typed = arguments["text"]
        if "lost-emoji" in FAULTS:
            typed = "".join(c for c in typed if ord(c) < 0x10000)
        set_text(state, typed if state["selected"] else state["text"] + typed)
        state["key0"] = "key-zero" in FAULTS
        text = f"typed {len(arguments['text'])} characters"
    elif name == "key":
        press(state, arguments["combo"])
        text = "pressed " + arguments["combo"]
    elif name == "list_windows":
        window = {"app": "check_window", "focused": True, "height": FRAME[3], "id": 7, "minimized": False,
                  "pid": 4242, "title": "zelvan macOS check", "width": FRAME[2], "x": FRAME[0], "y": FRAME[1]}
        text = json.dumps({"windows": [window]})
    elif name == "focus_window":
        report(state, event="active")
        text = "focused window 7 (check_window — zelvan macOS check)"
    else:
        return None
    save(state)
    return [{"type": "text", "text": text}]


def server():
    for line in sys.stdin:
        request = json.loads(line)
        if request["method"] == "initialize":
            result = {"serverInfo": {"name": "fake", "version": "1"}}
        else:
            content = call(request["params"]["name"], request["params"].get("arguments", {}))
            result = {"content": content} if content else {"content": [{"type": "text", "text": "no"}],
                                                             "isError": True}
        sys.stdout.write(json.dumps({"jsonrpc": "2.0", "id": request["id"], "result": result}) + "\n")
        sys.stdout.flush()


def window(command, *arguments):
    if command == "show":
        state = {"log": arguments[0], "text": "", "selected": False, "pasteboard": "", "key0": False}
        save(state)
        report(state, event="ready", pid=os.getpid(), frame=FRAME, pad=PAD, text_area=TEXT_AREA)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        signal.pause()
    elif command == "key-state":
        down = load()["key0"] and arguments[0] == "0"
        print(json.dumps({"hid": down, "session": down}))
    elif command == "input-source":
        return 0 if arguments[0] in SOURCES.split(",") else 3
    elif command == "pasteboard":
        sys.stdout.write(load()["pasteboard"])
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "server":
        server()
    else:
        sys.exit(window(*sys.argv[2:]))
