"""The screenshot tool on a headless sway with two outputs: the pixels of each output, its
description, and positions mapped back from screenshot pixels."""

import unittest

import wsession
import xsession


def rgb(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


class TwoOutputs(unittest.TestCase):
    def setUp(self):
        self.sway, self.server = wsession.start_session(self)
        self.left = wsession.Probe(wsession.probe_binary(), self.sway, title="left", app_id="probe-left",
                                   pattern=True)
        self.addCleanup(self.left.stop)
        self.right = wsession.Probe(wsession.probe_binary(), self.sway, title="right", app_id="probe-right",
                                    pattern=True)
        self.addCleanup(self.right.stop)
        self.sway.msg("[app_id=probe-right] move container to output HEADLESS-2")
        wsession.wait_until(lambda: self.sway.view(app_id="probe-right")["rect"]["x"] == 2560 and
                            self.sway.view(app_id="probe-left")["rect"]["width"] == 2560, 10,
                            "each probe alone on its output")

    def screenshot(self, **arguments):
        return xsession.screenshot(self, self.server, **arguments)

    def assert_square_colours(self, probe, info, pixel):
        factor = info["width"] / info["screen_size"][0]
        for square in probe.ready["squares"]:
            # Well inside each square, where the resample cannot blur its edge in.
            for fx, fy in [(0.25, 0.25), (0.5, 0.5), (0.75, 0.75)]:
                x = (square["x"] + square["size"] * fx) * factor
                y = (square["y"] + square["size"] * fy) * factor
                self.assertEqual(pixel(int(x), int(y)), rgb(square["rgb"]), square["name"])

    def click_square_centres(self, probe, info):
        """Clicks each square's centre given in screenshot pixels; the probe must see that square."""
        factor = info["width"] / info["screen_size"][0]
        for square in probe.ready["squares"]:
            centre_x = square["x"] + square["size"] / 2
            centre_y = square["y"] + square["size"] / 2
            self.server.text("click", x=round(centre_x * factor), y=round(centre_y * factor))
            press = probe.wait_for(lambda e: e["type"] == "button_press")
            self.assertTrue(square["x"] <= press["x"] < square["x"] + square["size"], (square, press))
            self.assertTrue(square["y"] <= press["y"] < square["y"] + square["size"], (square, press))

    def test_each_output_shows_its_pattern_and_positions_land_on_it(self):
        info, pixel = self.screenshot()
        self.assertEqual(info, {
            "device_scale_factor": 1.0, "display": 0, "displays": 2, "height": 875, "name": "HEADLESS-1",
            "note": "Coordinates for click/move/drag/scroll are in this screenshot's pixels.",
            "physical_height": 1600, "physical_width": 2560, "scale": 1.829,
            "screen_origin": [0, 0], "screen_size": [2560, 1600], "width": 1400})
        self.assert_square_colours(self.left, info, pixel)
        self.click_square_centres(self.left, info)

        info, pixel = self.screenshot(display=1)
        self.assertEqual((info["display"], info["name"], info["screen_origin"], info["screen_size"]),
                         (1, "HEADLESS-2", [2560, 0], [1280, 800]))
        self.assertEqual((info["width"], info["height"], info["scale"]), (1280, 800, 1.0))
        # Full size: pixel for pixel, edges included.
        for square in self.right.ready["squares"]:
            left, top, size = square["x"], square["y"], square["size"]
            self.assertEqual(pixel(left, top), rgb(square["rgb"]))
            self.assertEqual(pixel(left + size - 1, top + size - 1), rgb(square["rgb"]))
            self.assertEqual(pixel(left - 1, top), (255, 255, 255))
        self.click_square_centres(self.right, info)
        # Later positions stay on display 1: its origin is where 0, 0 lands.
        self.server.text("move", x=0, y=0)
        motion = self.right.wait_for(lambda e: e["type"] in ("motion", "pointer_enter") and e["x"] == 0)
        self.assertEqual((motion["x"], motion["y"]), (0, 0))

    def test_an_output_at_scale_2_is_a_display_of_half_the_points(self):
        self.sway.msg("output HEADLESS-2 scale 2")
        wsession.wait_until(lambda: self.sway.view(app_id="probe-right")["rect"]["width"] == 640, 10,
                            "the probe at scale 2")
        # sway lays the view out before the probe has drawn at its new size: the probe says so
        # once its new buffer is committed, and its round trip after that has reached sway.
        self.right.wait_for(lambda e: e["type"] == "configure" and e["width"] == 640, 10)
        self.right.state()
        # sway may still show the output's background for a frame after the rescale: the next
        # screenshots are awaited until the probe's pattern is in them, then checked in full.
        def pattern_shown():
            shot = self.screenshot(display=1)
            first = self.right.ready["squares"][0]
            factor = shot[0]["width"] / shot[0]["screen_size"][0]
            centre = ((first["x"] + first["size"] / 2) * factor, (first["y"] + first["size"] / 2) * factor)
            return shot if shot[1](int(centre[0]), int(centre[1])) == rgb(first["rgb"]) else None
        info, pixel = wsession.wait_until(pattern_shown, 10, "the pattern at scale 2")
        self.assertEqual((info["screen_origin"], info["screen_size"], info["device_scale_factor"]),
                         ([2560, 0], [640, 400], 2.0))
        self.assertEqual((info["physical_width"], info["physical_height"], info["width"], info["height"]),
                         (1280, 800, 1280, 800))
        self.assert_square_colours(self.right, info, pixel)
        self.click_square_centres(self.right, info)


if __name__ == "__main__":
    xsession.main()
