#!/usr/bin/env python3
"""Times the screenshot tool on a headless sway with a 2560 x 1600 output (and a second
1280 x 800 one) as a client sees it (capture, resample, PNG, Base64 and the reply line), with
a pause of 0 to PAUSE ms (100 unless given) before each call as a client leaves, so that calls
do not fall into step with the output's repaints; 0 times them back to back. The server runs with WAYLAND_DEBUG=client; its protocol log
splits each capture: the capture request to the ready event, and within it the copy request
to the ready event, which is the wait for the next repaint plus the compositor's copy. The
fastest copy is one whose frame came at once, so the median copy less the fastest estimates
the frame wait. With TRANSFORM (sway's name of an output transform, e.g. 90) the same calls
are made in turns, in five rounds each way, on the output as it is and turned by TRANSFORM (a
2560 x 1600 output turned 90 is a 1600 x 2560 picture sent at 875 x 1400), and each is reported.
Usage: wayland_screenshot_timing.py BUILD_DIR [RUNS [PAUSE [TRANSFORM]]]"""
import random
import re
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import wsession  # noqa: E402
import xsession  # noqa: E402
from xsession import McpServer, tool_path  # noqa: E402

# "[3689076.892]  -> zwlr_screencopy_manager_v1@7.capture_output(...)": milliseconds of a
# microsecond clock that wraps at 2^32 us.
LOG_LINE = re.compile(r"^\[(\d+\.\d+)\]\s+(->\s+)?(\w+)@\d+\.(\w+)\(")
WRAP_MS = 2**32 / 1e3


def ms(seconds):
    return seconds * 1e3


def capture_spans(log):
    """(capture request to ready, copy request to ready) in ms for each capture in the log."""
    spans, start, copy = [], None, None
    for line in log.splitlines():
        match = LOG_LINE.match(line)
        if not match:
            continue
        at, interface, message = float(match[1]), match[3], match[4]
        if interface == "zwlr_screencopy_manager_v1" and message == "capture_output":
            start, copy = at, None
        elif interface == "zwlr_screencopy_frame_v1" and message == "copy":
            copy = at
        elif interface == "zwlr_screencopy_frame_v1" and message == "ready" and start is not None and copy is not None:
            spans.append(((at - start) % WRAP_MS, (at - copy) % WRAP_MS))
            start = copy = None
    return spans


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    pause = float(sys.argv[3]) / 1e3 if len(sys.argv) > 3 else 0.1
    binary = str(build / "zelvan-desktop")
    xsession.SERVER_BINARY = binary
    transform = sys.argv[4] if len(sys.argv) > 4 else None
    pace = random.Random(1)
    sway = wsession.Sway()
    # The transforms in the order their calls are made; the protocol log's captures follow it.
    order = []
    tool = {}
    try:
        with tempfile.TemporaryFile("w+") as log:
            with McpServer(binary, dict(sway.env(), WAYLAND_DEBUG="client"), stderr=log) as server, \
                    wsession.Probe(tool_path(binary, "wayland-probe"), sway, pattern=True) as probe:
                rounds = [("normal", runs)] if transform is None else [
                    (t, runs // 5 + (r < runs % 5)) for r in range(5) for t in ("normal", transform)]
                for name, calls in rounds:
                    if transform is not None:
                        turn(sway, probe, name)
                    for _ in range(calls):
                        time.sleep(pace.uniform(0, pause))
                        t0 = time.perf_counter()
                        server.text("screenshot")
                        tool.setdefault(name, []).append(time.perf_counter() - t0)
                        order.append(name)
            log.seek(0)
            spans = capture_spans(log.read())
    finally:
        sway.stop()
        sway.runtime.remove()
    if len(spans) != len(order):
        raise SystemExit(f"found {len(spans)} captures in the protocol log for {len(order)} screenshots")
    for name, times in tool.items():
        capture = [whole for (whole, _), n in zip(spans, order) if n == name]
        copy = [part for (_, part), n in zip(spans, order) if n == name]
        size = "2560x1600 -> 1400x875" if name == "normal" else f"turned {name}, 2560x1600 rows -> the picture at 1400 px"
        print(f"screenshot tool, {size}: median {ms(statistics.median(times)):.1f} ms, "
              f"fastest {ms(min(times)):.1f} ms over {len(times)} calls, 0-{ms(pause):.0f} ms apart")
        print(f"capture request to ready: median {statistics.median(capture):.1f} ms, fastest {min(capture):.1f} ms")
        print(f"copy request to ready: median {statistics.median(copy):.1f} ms, fastest {min(copy):.1f} ms; "
              f"frame wait about {statistics.median(copy) - min(copy):.1f} ms of the median")


def turn(sway, probe, transform):
    """Gives HEADLESS-1 `transform` and waits until the probe has drawn at the size it takes."""
    before = next(o for o in sway.get("get_outputs") if o["name"] == "HEADLESS-1")["rect"]
    sway.msg(f"output HEADLESS-1 transform {transform}")
    after = next(o for o in sway.get("get_outputs") if o["name"] == "HEADLESS-1")["rect"]
    if (after["width"], after["height"]) != (before["width"], before["height"]):
        probe.wait_for(lambda e: e["type"] == "configure" and (e["width"], e["height"]) ==
                       (after["width"], after["height"]), 10)
    probe.state()  # after a round trip: the compositor has the probe's new buffer


if __name__ == "__main__":
    main()
