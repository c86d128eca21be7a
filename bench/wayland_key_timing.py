#!/usr/bin/env python3
"""Times the `key` tool (ctrl+z) and the `type` tool ("undo redo") on a headless sway, as a
client sees them, with a focused probe window; counts the keymaps the probe was sent during
the timed calls (each one a keymap every client of the seat compiles again). Two series of
RUNS calls each (30 unless given): the same call again and again, the layout unchanged; and
each call right after `input type:keyboard xkb_layout` changed the layout (de and us in turn),
which puts sway's keymap on the server's keyboard. Usage: wayland_key_timing.py BUILD_DIR [RUNS]"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import wsession  # noqa: E402
import xsession  # noqa: E402
from xsession import McpServer, tool_path  # noqa: E402

CALLS = [("key", {"combo": "ctrl+z"}), ("type", {"text": "undo redo"})]


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    binary = str(build / "zelvan-desktop")
    xsession.SERVER_BINARY = binary
    sway = wsession.Sway(outputs=(("HEADLESS-1", "1280x800", 0, 0),))
    try:
        with McpServer(binary, sway.env()) as server, \
                wsession.Probe(tool_path(binary, "wayland-probe"), sway) as probe:
            probe.wait_for(lambda e: e["type"] == "focus_in")
            for tool, arguments in CALLS:
                server.text(tool, **arguments)
            for series in ("layout unchanged", "after a layout change"):
                for tool, arguments in CALLS:
                    probe.received()
                    samples = []
                    for i in range(runs):
                        if series != "layout unchanged":
                            sway.msg(f"input type:keyboard xkb_layout {('de', 'us')[i % 2]}")
                        t0 = time.perf_counter()
                        server.text(tool, **arguments)
                        samples.append((time.perf_counter() - t0) * 1e3)
                    keymaps = len(probe.received("keymap"))
                    if series != "layout unchanged":
                        keymaps -= runs  # sway's own, one per layout change
                    print(f"{tool} {next(iter(arguments.values()))!r}, {series}: median {statistics.median(samples):.2f} ms "
                          f"(fastest {min(samples):.2f}, slowest {max(samples):.2f}) over {runs} calls; "
                          f"keymaps the server sent: {keymaps}")
    finally:
        sway.stop()
        sway.runtime.remove()


if __name__ == "__main__":
    main()
