#!/usr/bin/env python3
"""Times the screenshot tool on a headless GNOME Shell against the X11 back end on Xvfb at the
same screen sizes, in one run, each screen showing the probe's pattern full screen. Prints the
first screenshot (GNOME starts its screen cast there) and the median of the ones after.
Run as root from the build folder's parent: gnome_screenshot.py BINARY [CALLS]"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import gnome_session  # noqa: E402
import wsession  # noqa: E402
import xsession  # noqa: E402

SIZES = ("1280x720", "2560x1600")


def timed_screenshots(server, calls):
    times = []
    for _ in range(calls + 1):
        t0 = time.perf_counter()
        failed, content = server.call("screenshot")
        times.append(time.perf_counter() - t0)
        if failed:
            raise SystemExit(f"screenshot failed: {content}")
    return times[0], statistics.median(times[1:])


def gnome(size, calls):
    session = gnome_session.GnomeShell(size=size)
    try:
        server = xsession.McpServer(xsession.SERVER_BINARY, session.env())
        server.text("key", combo="shift")
        probe = wsession.Probe(wsession.probe_binary(), session, title="bench", pattern=True, fullscreen=True)
        try:
            probe.wait_for(lambda e: e["type"] == "focus_in", 30)
            return timed_screenshots(server, calls)
        finally:
            probe.stop()
            server.stop()
    finally:
        session.stop()


def x11(size, calls):
    with xsession.XServer(size) as x:
        probe = xsession.Probe(xsession.probe_binary(), x, title="bench", geometry=f"{size}+0+0", pattern=True)
        try:
            server = xsession.McpServer(xsession.SERVER_BINARY, x.env())
            try:
                return timed_screenshots(server, calls)
            finally:
                server.stop()
        finally:
            probe.stop()


def main():
    xsession.SERVER_BINARY = sys.argv[1]
    calls = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    for size in SIZES:
        g_first, g_median = gnome(size, calls)
        x_first, x_median = x11(size, calls)
        print(f"{size}: GNOME first {g_first * 1e3:.1f} ms, median {g_median * 1e3:.1f} ms; "
              f"X11 first {x_first * 1e3:.1f} ms, median {x_median * 1e3:.1f} ms; "
              f"ratio {g_median / x_median:.2f} over {calls} calls")


if __name__ == "__main__":
    main()
