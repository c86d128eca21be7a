"""The screenshot tool on a headless sway whose output is turned or mirrored (wl_output
transform): the picture is the one the output shows, its description gives the turned size, and
a click at a screenshot pixel lands on that pixel. sway captures a turned output in its
buffer's orientation, so a screenshot that does not turn it back is sideways or mirrored."""

import unittest

import wsession
import xsession

# sway's names for the eight transforms; the odd quarter turns make the output portrait.
TRANSFORMS = ("normal", "90", "180", "270", "flipped", "flipped-90", "flipped-180", "flipped-270")
WHITE = (255, 255, 255)
# Away from every square in landscape and portrait alike: where the pointer waits, so that the
# cursor drawn into the frames covers no pixel a test reads.
POINTER_PARK = (700, 700)


def rgb(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def sideways(transform):
    return transform.endswith("90") or transform.endswith("270")


class TurnedOutput(unittest.TestCase):
    """One probe with the pattern, alone on the output under test."""

    OUTPUTS = (("HEADLESS-1", "1280x800", 0, 0),)
    OUTPUT = "HEADLESS-1"

    def setUp(self):
        self.sway, self.server = wsession.start_session(self, outputs=self.OUTPUTS)
        self.probe = wsession.Probe(wsession.probe_binary(), self.sway, title="turned", app_id="probe-turned",
                                    pattern=True)
        self.addCleanup(self.probe.stop)
        self.window = (self.probe.ready["width"], self.probe.ready["height"])

    def turn(self, transform):
        """Gives the output `transform` and waits until the probe has drawn at the new size and
        the compositor holds that buffer."""
        self.sway.msg(f"output {self.OUTPUT} transform {transform}")
        output = next(o for o in self.sway.get("get_outputs") if o["name"] == self.OUTPUT)
        self.assertEqual(output["transform"], transform)
        size = (output["rect"]["width"], output["rect"]["height"])
        if size != self.window:
            self.probe.wait_for(lambda e: e["type"] == "configure" and (e["width"], e["height"]) == size, 10)
            self.window = size
        self.probe.state()  # after a round trip: the compositor has the probe's new buffer

    def screenshot(self, **arguments):
        return xsession.screenshot(self, self.server, **arguments)

    def park_pointer(self):
        self.server.text("move", x=POINTER_PARK[0], y=POINTER_PARK[1])

    def click_lands_at(self, x, y, expected):
        """A click at screenshot pixel (x, y) reaches the probe at `expected`, window pixels."""
        self.server.text("click", x=x, y=y)
        press = self.probe.wait_for(lambda e: e["type"] == "button_press")
        self.assertEqual((press["x"], press["y"]), expected, (x, y))


class FullSize(TurnedOutput):
    def test_every_transform_shows_the_output_as_it_is_seen_and_clicks_land_on_the_pixel(self):
        self.park_pointer()
        for transform in TRANSFORMS:
            with self.subTest(transform=transform):
                self.turn(transform)
                info, pixel = self.screenshot()
                width, height = (800, 1280) if sideways(transform) else (1280, 800)
                self.assertEqual(info, {
                    "device_scale_factor": 1.0, "display": 0, "displays": 1, "height": height,
                    "name": "HEADLESS-1",
                    "note": "Coordinates for click/move/drag/scroll are in this screenshot's pixels.",
                    "physical_height": height, "physical_width": width, "scale": 1.0,
                    "screen_origin": [0, 0], "screen_size": [width, height], "width": width})
                # At its own size the picture is the probe's, pixel for pixel, edges included.
                for square in self.probe.ready["squares"]:
                    left, top, size = square["x"], square["y"], square["size"]
                    colour = rgb(square["rgb"])
                    for x, y in [(left, top), (left + size - 1, top), (left, top + size - 1),
                                 (left + size - 1, top + size - 1)]:
                        self.assertEqual(pixel(x, y), colour, (square["name"], x, y))
                    self.assertEqual((pixel(left - 1, top), pixel(left, top - 1),
                                      pixel(left + size, top + size - 1), pixel(left + size - 1, top + size)),
                                     (WHITE,) * 4, square["name"])
                self.assertEqual(pixel(width - 1, height - 1), WHITE)
                # The pixel chosen is the pixel the click reaches, in each corner of the picture too.
                for square in self.probe.ready["squares"]:
                    left, top, size = square["x"], square["y"], square["size"]
                    self.click_lands_at(left, top, (left, top))
                    self.click_lands_at(left + size - 1, top + size - 1, (left + size - 1, top + size - 1))
                self.click_lands_at(width - 1, 0, (width - 1, 0))
                self.click_lands_at(0, height - 1, (0, height - 1))
                self.park_pointer()


class Resampled(TurnedOutput):
    """A turned 2560 x 1600 output at scale 2 beside a plain one: the picture is resampled to
    1400 pixels on its long side, and positions are offset by the output's origin."""

    OUTPUTS = (("HEADLESS-1", "1280x800", 0, 0), ("HEADLESS-2", "2560x1600", 1280, 0))
    OUTPUT = "HEADLESS-2"

    def setUp(self):
        super().setUp()
        self.sway.msg("output HEADLESS-2 scale 2")
        self.sway.msg("[app_id=probe-turned] move container to output HEADLESS-2")
        wsession.wait_until(lambda: self.sway.view(app_id="probe-turned")["rect"]["x"] == 1280, 10,
                            "the probe on HEADLESS-2")
        self.screenshot(display=1)
        self.park_pointer()

    def assert_square_colours(self, info, pixel):
        factor = info["width"] / info["screen_size"][0]
        for square in self.probe.ready["squares"]:
            # Well inside each square, where the resample cannot blur its edge in.
            for fx, fy in [(0.25, 0.25), (0.5, 0.5), (0.75, 0.75), (0.25, 0.75), (0.75, 0.25)]:
                x = (square["x"] + square["size"] * fx) * factor
                y = (square["y"] + square["size"] * fy) * factor
                self.assertEqual(pixel(int(x), int(y)), rgb(square["rgb"]), square["name"])

    def click_square_centres(self, info):
        factor = info["width"] / info["screen_size"][0]
        for square in self.probe.ready["squares"]:
            centre_x = square["x"] + square["size"] / 2
            centre_y = square["y"] + square["size"] / 2
            self.server.text("click", x=round(centre_x * factor), y=round(centre_y * factor))
            press = self.probe.wait_for(lambda e: e["type"] == "button_press")
            self.assertTrue(square["x"] <= press["x"] < square["x"] + square["size"], (square, press))
            self.assertTrue(square["y"] <= press["y"] < square["y"] + square["size"], (square, press))

    def test_a_turned_output_is_resampled_as_it_is_seen(self):
        for transform in ("90", "180", "flipped-90", "270"):
            with self.subTest(transform=transform):
                self.turn(transform)
                info, pixel = self.screenshot(display=1)
                # 1600 x 2560 pixels, 800 x 1280 points, sideways; 2560 x 1600 otherwise.
                points, picture, sent = (([800, 1280], (1600, 2560), (875, 1400)) if sideways(transform)
                                         else ([1280, 800], (2560, 1600), (1400, 875)))
                self.assertEqual((info["screen_origin"], info["screen_size"], info["device_scale_factor"]),
                                 ([1280, 0], points, 2.0))
                self.assertEqual((info["physical_width"], info["physical_height"]), picture)
                self.assertEqual((info["width"], info["height"]), sent)
                self.assert_square_colours(info, pixel)
                # The far corner of the picture is the probe's white, not a square turned there.
                self.assertEqual(pixel(sent[0] - 1, sent[1] - 1), WHITE)
                self.click_square_centres(info)
                self.park_pointer()


if __name__ == "__main__":
    xsession.main()
