#!/usr/bin/env python3
"""Times the screenshot tool on a 2560 x 1600 Xvfb as a client sees it (capture, resample, PNG,
Base64 and the reply line), and the X11 capture alone through the back-end driver. Prints
medians. Usage: x11_screenshot_timing.py BUILD_DIR [RUNS]"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from xsession import Driver, McpServer, Probe, XServer, tool_path  # noqa: E402


def median_ms(samples):
    return statistics.median(samples) * 1e3


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    binary = str(build / "zelvan-desktop")
    with XServer("2560x1600") as x, \
            Probe(tool_path(binary, "x11-probe"), x, geometry="1800x1200+300+200", pattern=True), \
            McpServer(binary, x.env()) as server, Driver(tool_path(binary, "x11-driver"), x.env()) as driver:
        tool, capture = [], []
        for _ in range(runs):
            t0 = time.perf_counter()
            server.text("screenshot")
            tool.append(time.perf_counter() - t0)
            t0 = time.perf_counter()
            driver.run("capture 0 /dev/null")
            capture.append(time.perf_counter() - t0)
    print(f"screenshot tool, 2560x1600 -> 1400x875: median {median_ms(tool):.1f} ms over {runs} calls")
    print(f"X11 capture alone (MIT-SHM, packed RGBA):  median {median_ms(capture):.1f} ms over {runs} calls")


if __name__ == "__main__":
    main()
