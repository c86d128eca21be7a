"""The GNOME back end on a headless GNOME Shell: screenshots through mutter's screen cast, the
permissions report, the refusals (permanent delete, the window tools without the extension),
and the shell restarted between requests. The pointer and keyboard tools are in
test_gnome_input.py."""

import json
import unittest

import gnome_session
import wsession
import xsession

REFUSAL = "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — 사용자에게 직접 하도록 안내하세요."
EXTENSION_MISSING = ("the window tools on GNOME need the GNOME Shell extension zelvan-desktop@zelvan.org, which is "
                     "not enabled: run scripts/gnome-session-setup.sh before-shell (or gnome-extensions enable "
                     "zelvan-desktop@zelvan.org), then log out and in again")


def rgb(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


class GnomeSession(unittest.TestCase):
    def setUp(self):
        why = gnome_session.available()
        if why:
            self.skipTest(why)
        self.session, self.server = gnome_session.start_session(self)

    def probe(self, title, **options):
        probe = wsession.Probe(wsession.probe_binary(), self.session, title=title, fullscreen=True, **options)
        self.addCleanup(probe.stop)
        probe.wait_for(lambda e: e["type"] == "focus_in", 30)
        probe.received()
        return probe

    def assert_pattern(self, probe):
        info, pixel = xsession.screenshot(self, self.server)
        self.assertEqual(info, {
            "device_scale_factor": 1.0, "display": 0, "displays": 1, "height": 720, "name": "Meta-0",
            "note": "Coordinates for click/move/drag/scroll are in this screenshot's pixels.",
            "physical_height": 720, "physical_width": 1280, "scale": 1.0,
            "screen_origin": [0, 0], "screen_size": [1280, 720], "width": 1280})
        # Full size: pixel for pixel, edges included.
        for square in probe.ready["squares"]:
            left, top, size = square["x"], square["y"], square["size"]
            self.assertEqual(pixel(left, top), rgb(square["rgb"]), square["name"])
            self.assertEqual(pixel(left + size - 1, top + size - 1), rgb(square["rgb"]), square["name"])
            self.assertEqual(pixel(left - 1, top), (255, 255, 255), square["name"])

    def test_screenshots_show_the_monitor_and_clicks_land_on_what_they_show(self):
        probe = self.probe("pattern", pattern=True)
        self.assert_pattern(probe)
        for square in probe.ready["squares"]:
            x, y = square["x"] + square["size"] // 2, square["y"] + square["size"] // 2
            self.server.text("click", x=x, y=y)
            press = probe.wait_for(lambda e: e["type"] == "button_press")
            self.assertEqual((press["x"], press["y"]), (x, y))
        # The stream is kept: the next screenshot shows the same screen.
        self.assert_pattern(probe)

    def test_the_permissions_report_and_the_refusals(self):
        report = json.loads(self.server.text("permissions"))
        self.assertEqual((report["screen_recording"], report["accessibility"], report["guide"]), (True, True, []))
        self.assertEqual(self.server.error("list_windows"), "cannot list windows: " + EXTENSION_MISSING)
        probe = self.probe("refusals")
        for combo in ["shift+delete", "cmd+alt+backspace", "cmd+alt+delete"]:
            self.assertEqual(self.server.error("key", combo=combo), "'" + combo + REFUSAL)
        self.assertEqual(self.server.text("key", combo="delete"), "pressed delete")
        presses = [e["keysym"] for e in probe.received() if e["type"] == "key_press"]
        self.assertEqual(presses, [0xFFFF])  # Delete alone, nothing of the refused ones
        self.assertEqual(self.server.finish(), 0)
        state = probe.state()
        self.assertEqual((state["keys_down"], state["buttons_down"]), ([], []))

    def test_the_shell_restarted_between_requests(self):
        before = self.probe("before", pattern=True)
        self.assert_pattern(before)
        self.server.text("type", text="ok")
        self.assertEqual("".join(e["text"] for e in before.received() if e["type"] == "key_press"), "ok")

        self.session.restart_shell()
        before.stop()
        # The new shell's seat has no keyboard until a key is posted: the server's first key
        # after the reconnect gives it one.
        self.assertEqual(self.server.text("key", combo="shift"), "pressed shift")
        self.server.text("move", x=0, y=0)
        after = self.probe("after", pattern=True)
        self.assert_pattern(after)
        self.server.text("type", text="back")
        self.assertEqual("".join(e["text"] for e in after.received() if e["type"] == "key_press"), "back")
        self.assertEqual(self.server.text("click", x=5, y=6), "clicked left at screen (5, 6)")
        after.wait_for(lambda e: e["type"] == "button_press" and (e["x"], e["y"]) == (5, 6))
        self.assertEqual(self.server.finish(), 0)
        state = after.state()
        self.assertEqual((state["keys_down"], state["buttons_down"]), ([], []))


if __name__ == "__main__":
    xsession.main()
