"""Displays that change between a screenshot and a pointer tool, on X11: RandR monitors added,
removed and moved on Xvfb (they stay only while a client is connected, since the server
resets when its last client leaves), and the screen resized on Xephyr, whose RandR changes
the screen size. A click lands where the screenshot showed it while its monitor stays as it
was; once that monitor is gone or has another position or size, the pointer tools refuse
until the next screenshot, and nothing is pressed."""

import subprocess
import unittest

import xsession
from xsession import McpServer, Probe, XServer

CHANGED = "the display changed since the last screenshot; take a new screenshot"


def xrandr(server, *arguments):
    subprocess.run(["xrandr", *arguments], env=server.env(), check=True, capture_output=True)


def monitor(name, width, height, x, y):
    """xrandr's --setmonitor arguments for a monitor of no output (1 mm a pixel)."""
    return ["--setmonitor", name, f"{width}/{width}x{height}/{height}+{x}+{y}", "none"]


class LayoutCase(unittest.TestCase):
    def start(self, x):
        """The probe filling the 1280 x 800 top-left of `x`, and the server under test."""
        self.probe = Probe(xsession.probe_binary(), x, title="layout", geometry="1280x800+0+0", focus=True)
        self.addCleanup(self.probe.stop)
        self.server = McpServer(xsession.SERVER_BINARY, x.env())
        self.addCleanup(self.server.stop)

    def assert_next_press_at(self, x, y):
        """The probe's next press is at (x, y): a press of a refused call would have come first."""
        press = self.probe.wait_for(lambda e: e["type"] == "button_press")
        self.assertEqual((press["x"], press["y"]), (x, y))

    def assert_refused(self):
        for name, arguments in [("click", {"x": 100, "y": 100}), ("move", {"x": 100, "y": 100}),
                                ("scroll", {"x": 100, "y": 100}),
                                ("drag", {"x1": 100, "y1": 100, "x2": 200, "y2": 200})]:
            self.assertEqual(self.server.error(name, **arguments), CHANGED, name)


class MonitorChanges(LayoutCase):
    def setUp(self):
        self.x = XServer("1280x800")
        self.addCleanup(self.x.stop)
        self.start(self.x)
        # Monitors: the output's own "screen", made primary so that the global origin stays at
        # its corner whichever others come and go (RandR lists it first), then left and right.
        xrandr(self.x, "--output", "screen", "--primary")
        xrandr(self.x, *monitor("left", 640, 800, 0, 0))
        xrandr(self.x, *monitor("right", 640, 800, 640, 0))

    def test_a_removed_moved_or_resized_monitor_refuses_until_the_next_screenshot(self):
        # A monitor is moved or resized by deleting it and setting it anew under its name.
        remove = ["--delmonitor", "right"]
        cases = [
            # (what, xrandr runs, where a click at (100, 100) of the next screenshot lands)
            ("removed", [remove], (100, 100)),  # display 2 is gone: the primary is shown
            ("moved", [remove, monitor("right", 640, 800, 600, 0)], (700, 100)),
            ("narrower", [remove, monitor("right", 600, 800, 640, 0)], (740, 100)),
        ]
        for what, runs, landing in cases:
            with self.subTest(what):
                info, _ = xsession.screenshot(self, self.server, display=2)
                self.assertEqual((info["name"], info["screen_origin"]), ("right", [640, 0]))
                for arguments in runs:
                    xrandr(self.x, *arguments)
                self.assert_refused()
                xsession.screenshot(self, self.server)
                self.assertEqual(self.server.text("click", x=100, y=100), "clicked left at screen ({}, {})".format(*landing))
                self.assert_next_press_at(*landing)
                # "right" as setUp placed it, for the next case; the case may have deleted it.
                subprocess.run(["xrandr", *remove], env=self.x.env(), capture_output=True)
                xrandr(self.x, *monitor("right", 640, 800, 640, 0))

    def test_monitors_added_or_removed_around_it_leave_the_clicks_where_the_screenshot_showed_them(self):
        info, _ = xsession.screenshot(self, self.server, display=2)
        self.assertEqual(info["name"], "right")
        # "left" goes from before it: "right" becomes display 1, and a screenshot that names no
        # display shows it again.
        xrandr(self.x, "--delmonitor", "left")
        self.assertEqual(self.server.text("click", x=10, y=20), "clicked left at screen (650, 20)")
        self.assert_next_press_at(650, 20)
        xrandr(self.x, *monitor("far", 300, 200, 900, 500))
        self.assertEqual(self.server.text("click", x=639, y=799), "clicked left at screen (1279, 799)")
        self.assert_next_press_at(1279, 799)
        info, _ = xsession.screenshot(self, self.server)
        self.assertEqual((info["name"], info["display"], info["displays"]), ("right", 1, 3))


class ScreenResize(LayoutCase):
    def test_a_resized_screen_refuses_until_a_screenshot_shows_it_whole(self):
        outer = XServer("1920x1200")
        self.addCleanup(outer.stop)
        x = XServer(program="Xephyr", screens=["1280x800"], env=outer.env())
        self.addCleanup(x.stop)
        self.start(x)
        info, _ = xsession.screenshot(self, self.server)
        self.assertEqual(info["screen_size"], [1280, 800])

        xrandr(x, "-s", "1024x768")
        self.assert_refused()
        info, _ = xsession.screenshot(self, self.server)
        self.assertEqual((info["screen_size"], info["width"]), ([1024, 768], 1024))
        self.assertEqual(self.server.text("click", x=600, y=400), "clicked left at screen (600, 400)")
        self.assert_next_press_at(600, 400)

        # Larger than when the server connected: the capture covers all of it.
        xrandr(x, "-s", "1600x1200")
        self.assert_refused()
        info, _ = xsession.screenshot(self, self.server)
        self.assertEqual((info["screen_size"], info["physical_width"], info["physical_height"]),
                         ([1600, 1200], 1600, 1200))
        self.assertEqual((info["width"], info["height"]), (1400, 1050))
        self.assertEqual(self.server.text("click", x=700, y=525), "clicked left at screen (800, 600)")
        self.assert_next_press_at(800, 600)


if __name__ == "__main__":
    xsession.main()
