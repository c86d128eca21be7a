"""Display enumeration and capture of the X11 back end, on Xvfb and on Xephyr with two heads."""

import tempfile
import unittest
from pathlib import Path

import xsession
from xsession import Driver, Probe, XServer, nested_xinerama, read_rgba


def rgb(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


class CaptureCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def capture(self, driver, display_id):
        path = Path(self.tmp.name) / f"capture{display_id}.rgba"
        rows = driver.run(f"capture {display_id} {path}")
        width, height = int(rows[0][1]), int(rows[0][2])
        return width, height, read_rgba(path, width, height)

    def assert_squares(self, pixel, probe, left, top):
        """The probe's squares appear at (left, top) + their window offsets in the capture."""
        for square in probe.ready["squares"]:
            x = left + square["x"]
            y = top + square["y"]
            size = square["size"]
            for px, py in [(x, y), (x + size - 1, y + size - 1), (x + size // 2, y + size // 2)]:
                self.assertEqual(pixel(px, py), rgb(square["rgb"]), (square["name"], px, py))
            self.assertEqual(pixel(x - 1, y), (255, 255, 255), square["name"])  # white background


class SingleScreen(CaptureCase):
    def test_one_display_covering_the_screen_with_an_odd_width(self):
        with XServer("1023x767") as x, Driver(xsession.driver_binary(), x.env()) as driver, \
                Probe(xsession.probe_binary(), x, geometry="300x300+101+57", pattern=True) as probe:
            self.assertEqual(driver.run("ids"), [["id", "0"]])
            (display,) = driver.run("displays")
            # index, name, x, y, width, height, physical, scale, primary
            self.assertEqual(display[1], "0")
            self.assertEqual(display[3:], ["0", "0", "1023", "767", "1023", "767", "1", "1"])
            width, height, pixel = self.capture(driver, 0)
            self.assertEqual((width, height), (1023, 767))
            self.assert_squares(pixel, probe, 101, 57)
            self.assertEqual(pixel(1022, 766), (0, 0, 0))  # Xvfb's black root

    def test_without_randr_the_whole_screen_is_one_display(self):
        with XServer("640x480", extra=["-extension", "RANDR"]) as x, \
                Driver(xsession.driver_binary(), x.env()) as driver:
            self.assertEqual(driver.run("displays"),
                             [["display", "0", "Unknown Monitor 0", "0", "0", "640", "480", "640", "480", "1", "1"]])
            width, height, _ = self.capture(driver, 0)
            self.assertEqual((width, height), (640, 480))

    def test_unknown_display_id_fails_with_a_text(self):
        with XServer() as x, Driver(xsession.driver_binary(), x.env()) as driver:
            ok, text = driver.attempt("capture 1 /dev/null")
            self.assertFalse(ok)
            self.assertEqual(text, f"display 1 is not attached to X display {x.display}")

    def test_a_pixel_layout_it_cannot_read_is_a_clear_failure(self):
        with XServer("640x480", depth=16) as x, Driver(xsession.driver_binary(), x.env()) as driver:
            ok, text = driver.attempt("capture 0 /dev/null")
            self.assertFalse(ok)
            self.assertEqual(text, f"X display {x.display} delivers 16-bit pixels in a layout that cannot be read")
            self.assertEqual(driver.run("ids"), [["id", "0"]])  # and it keeps serving


class TwoHeads(CaptureCase):
    def test_xinerama_heads_become_two_displays_and_display_1_is_the_right_half(self):
        with XServer("2600x900") as outer, nested_xinerama(outer) as x, \
                Driver(xsession.driver_binary(), x.env()) as driver, \
                Probe(xsession.probe_binary(), x, geometry="300x300+1400+100", pattern=True) as probe:
            self.assertEqual(driver.run("ids"), [["id", "0"], ["id", "1"]])
            displays = driver.run("displays")
            self.assertEqual([d[1] for d in displays], ["0", "1"])
            self.assertEqual(displays[0][2], "Unknown Monitor 0")
            self.assertEqual(displays[0][3:], ["0", "0", "1280", "800", "1280", "800", "1", "1"])
            self.assertEqual(displays[1][3:], ["1280", "0", "1280", "800", "1280", "800", "1", "0"])
            width, height, pixel = self.capture(driver, 1)
            self.assertEqual((width, height), (1280, 800))
            self.assert_squares(pixel, probe, 1400 - 1280, 100)


if __name__ == "__main__":
    xsession.main()
