#!/usr/bin/env python3
"""Counts the keyboard map changes and times the `type` tool for text in the script of the
Xvfb keyboard layout: a Russian and a Greek phrase and 400 characters of a Russian pangram, on
ru and gr. A focused probe client reads every key and MappingNotify; each call is a fresh
server, so that no keycode stays borrowed from the call before. Prints the map changes of each
call and the median, fastest and slowest call in ms. Usage: x11_layout_typing.py BUILD_DIR [RUNS]"""
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from xsession import McpServer, Probe, XServer, tool_path  # noqa: E402

TEXTS = [
    ("ru", "привет мир"),
    ("gr", "γεια σου κοσμε"),
    ("ru", ("Съешь же ещё этих мягких французских булок, да выпей чаю. " * 8)[:400]),
]


def typed(probe, text):
    """The map changes seen until every character of `text` has arrived."""
    arrived, changes = "", 0
    while arrived != text:
        event = probe.wait_for(lambda e: e["type"] in ("key_press", "mapping"), 30)
        if event["type"] == "mapping":
            changes += 1
        else:
            arrived += event["text"]
    return changes


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    binary = str(build / "zelvan-desktop")
    for layout, text in TEXTS:
        # -noreset: Xvfb would drop the layout when setxkbmap, its only client, leaves.
        with XServer("1280x800", extra=["-noreset"]) as x:
            subprocess.run(["setxkbmap", "-display", x.display, layout], check=True)
            with Probe(tool_path(binary, "x11-probe"), x, geometry="1280x800+0+0", focus=True) as probe:
                samples, changes = [], []
                for _ in range(runs):
                    with McpServer(binary, x.env()) as server:
                        # The first key of a connection, and the XTEST device's first key on the
                        # server, which clients see as a change of the whole map.
                        server.text("type", text=" ")
                        typed(probe, " ")
                        t0 = time.perf_counter()
                        server.text("type", text=text)
                        samples.append((time.perf_counter() - t0) * 1e3)
                        changes.append(typed(probe, text))
                    probe.drain(0.3)
        print(f"{layout} {text[:20]!r} ({len(text)} characters): map changes {changes}, type tool "
              f"{statistics.median(samples):.1f} ms (fastest {min(samples):.1f}, slowest {max(samples):.1f})")


if __name__ == "__main__":
    main()
