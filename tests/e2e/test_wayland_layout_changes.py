"""Outputs that change between a screenshot and a pointer tool, on sway: a click lands where
the screenshot showed it while its output stays as it was, whatever happens to the others;
once that output is gone or has another position, size or scale, the pointer tools refuse
until the next screenshot, and nothing is pressed."""

import json
import os
import subprocess
import unittest

import wsession
import xsession

CHANGED = "the display changed since the last screenshot; take a new screenshot"
BTN_LEFT = 0x110
# Small enough that screenshot pixels are screen points.
OUTPUTS = (("HEADLESS-1", "1280x800", 0, 0), ("HEADLESS-2", "1024x768", 1280, 0))


def presses(probe):
    return [(e["button"], e["x"], e["y"]) for e in probe.received("button_press")]


class HeadlessOutputChanges(unittest.TestCase):
    """sway's headless outputs can be created, resized, rescaled and moved, not disabled."""

    def setUp(self):
        self.sway, self.server = wsession.start_session(self, outputs=OUTPUTS)
        # The probe fills HEADLESS-1, whose top-left is the origin: its positions are global.
        self.probe = wsession.focused_probe(self, self.sway, "layout")

    def tearDown(self):
        if self.server.proc.poll() is None:
            self.assertEqual(self.server.finish(), 0)

    def change(self, command, name, rect):
        """Runs an output command and waits until sway describes `name` with `rect`; sway has
        sent its clients the output events by the time it answers the command."""
        self.sway.msg(command)
        wsession.wait_until(lambda: {o["name"]: o["rect"] for o in self.sway.get("get_outputs")}.get(name) == rect,
                            10, f"{name} at {rect}")

    def test_an_added_output_leaves_the_clicks_where_the_screenshot_showed_them(self):
        info, _ = xsession.screenshot(self, self.server, display=0)
        self.assertEqual((info["name"], info["width"]), ("HEADLESS-1", 1280))
        self.sway.msg("create_output")
        wsession.wait_until(lambda: [o for o in self.sway.get("get_outputs") if o["name"] == "HEADLESS-3"], 10,
                            "the new output")
        # The pointer's absolute motion is scaled by the layout the compositor has now.
        self.assertEqual(self.server.text("click", x=512, y=320), "clicked left at screen (512, 320)")
        self.assertEqual(self.server.text("click", x=1279, y=799), "clicked left at screen (1279, 799)")
        self.assertEqual(presses(self.probe), [(BTN_LEFT, 512, 320), (BTN_LEFT, 1279, 799)])

    def test_another_output_resized_or_moved_keeps_the_mapping(self):
        xsession.screenshot(self, self.server, display=0)
        # Taller and then below: both change the extent of the whole layout, not HEADLESS-1.
        self.change("output HEADLESS-2 resolution 1280x1024", "HEADLESS-2",
                    {"x": 1280, "y": 0, "width": 1280, "height": 1024})
        self.assertEqual(self.server.text("click", x=640, y=700), "clicked left at screen (640, 700)")
        self.change("output HEADLESS-2 position 0 800", "HEADLESS-2", {"x": 0, "y": 800, "width": 1280, "height": 1024})
        self.assertEqual(self.server.text("click", x=1000, y=100), "clicked left at screen (1000, 100)")
        self.assertEqual(presses(self.probe), [(BTN_LEFT, 640, 700), (BTN_LEFT, 1000, 100)])

    def test_the_screenshots_output_resized_rescaled_or_moved_refuses_until_the_next_screenshot(self):
        cases = [
            # (command, HEADLESS-1's or HEADLESS-2's rect after it, display shot, a click, where it lands)
            ("output HEADLESS-1 resolution 1024x768", "HEADLESS-1", {"x": 0, "y": 0, "width": 1024, "height": 768},
             0, (600, 400), "clicked left at screen (600, 400)", (600, 400)),
            # Twice the pixels per point: the screenshot's pixels are half points.
            ("output HEADLESS-1 scale 2", "HEADLESS-1", {"x": 0, "y": 0, "width": 512, "height": 384},
             0, (600, 400), "clicked left at screen (300, 200)", (300, 200)),
            ("output HEADLESS-2 position 1024 100", "HEADLESS-2", {"x": 1024, "y": 100, "width": 1024, "height": 768},
             1, (10, 10), "clicked left at screen (1034, 110)", None),
        ]
        for command, name, rect, display, (x, y), reply, landed in cases:
            with self.subTest(command):
                xsession.screenshot(self, self.server, display=display)
                self.change(command, name, rect)
                self.assertEqual(self.server.error("click", x=x, y=y), CHANGED)
                self.assertEqual(self.server.error("move", x=x, y=y), CHANGED)
                self.assertEqual(self.server.error("drag", x1=x, y1=y, x2=x + 5, y2=y + 5), CHANGED)
                self.assertEqual(presses(self.probe), [])

                info, _ = xsession.screenshot(self, self.server, display=display)
                self.assertEqual(info["screen_size"], [rect["width"], rect["height"]])
                self.assertEqual(self.server.text("click", x=x, y=y), reply)
                self.assertEqual(presses(self.probe), [(BTN_LEFT, *landed)] if landed else [])


class NestedSway(xsession._Process):
    """sway as a client of `outer`, with two outputs that are windows of it, WL-1 on
    HEADLESS-1 and WL-2 on HEADLESS-2: closing a window removes its output."""

    def __init__(self, outer):
        self.runtime = outer.runtime
        self.swaysock = str(self.runtime.dir / "nested-ipc.sock")
        outer.msg('for_window [title="wlroots - WL-2"] move container to output HEADLESS-2')
        config = self.runtime.root / "nested.config"
        config.write_text("xwayland disable\ndefault_border none\nfocus_follows_mouse no\n"
                          "seat seat0 fallback true\n")
        os.chmod(config, 0o644)
        env = dict(self.runtime.client_env(outer.display), WLR_BACKENDS="wayland", WLR_RENDERER="pixman",
                   WLR_WL_OUTPUTS="2", WLR_LIBINPUT_NO_DEVICES="1", SWAYSOCK=self.swaysock)
        self.log = open(self.runtime.root / "nested.log", "ab")
        before = set(os.listdir(self.runtime.dir))
        super().__init__(wsession.as_spare_user(["sway", "-c", str(config)]), env=env, stdout=self.log,
                         stderr=subprocess.STDOUT)

        def started():
            if self.proc.poll() is not None:
                raise AssertionError("nested sway ended at start: " + (self.runtime.root / "nested.log").read_text())
            sockets = [n for n in set(os.listdir(self.runtime.dir)) - before
                       if n.startswith("wayland-") and not n.endswith(".lock")]
            return sockets and self.rects() == {"WL-1": (0, 0, 1280, 800), "WL-2": (1280, 0, 1024, 768)} and sockets[0]

        self.display = wsession.wait_until(started, 20, "the nested sway and its outputs")

    def rects(self):
        result = subprocess.run(["swaymsg", "-s", self.swaysock, "-r", "-t", "get_outputs"], capture_output=True,
                                text=True)
        if result.returncode != 0:
            return None
        return {o["name"]: (o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"])
                for o in json.loads(result.stdout)}

    def env(self):
        env = dict(os.environ, **self.runtime.client_env(self.display), SWAYSOCK=self.swaysock)
        env.pop("DISPLAY", None)
        return env

    def stop(self):
        super().stop()
        self.log.close()


class RemovedOutput(unittest.TestCase):
    """Headless outputs cannot be disabled; the outputs of a nested sway go with their windows."""

    def test_a_removed_output_refuses_the_clicks_of_its_screenshot(self):
        outer = wsession.Sway(outputs=OUTPUTS)
        self.addCleanup(outer.runtime.remove)
        self.addCleanup(outer.stop)
        nested = NestedSway(outer)
        self.addCleanup(nested.stop)
        server = xsession.McpServer(xsession.SERVER_BINARY, nested.env())
        self.addCleanup(server.stop)
        # The probe fills WL-1, whose top-left is the origin.
        probe = wsession.focused_probe(self, nested, "remaining")

        info, _ = xsession.screenshot(self, server, display=1)
        self.assertEqual((info["name"], info["screen_origin"]), ("WL-2", [1280, 0]))
        outer.msg('[title="wlroots - WL-2"] kill')
        wsession.wait_until(lambda: "WL-2" not in (nested.rects() or {"WL-2": None}), 10, "WL-2 to go")
        self.assertEqual(server.error("click", x=640, y=400), CHANGED)
        self.assertEqual(server.error("scroll", x=640, y=400), CHANGED)
        self.assertEqual(presses(probe), [])
        self.assertEqual([e for e in probe.received("axis_discrete")], [])

        # The next screenshot shows what is left, and clicks land in it again.
        info, _ = xsession.screenshot(self, server)
        self.assertEqual((info["name"], info["displays"]), ("WL-1", 1))
        self.assertEqual(server.text("click", x=640, y=400), "clicked left at screen (640, 400)")
        self.assertEqual(presses(probe), [(BTN_LEFT, 640, 400)])
        self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
