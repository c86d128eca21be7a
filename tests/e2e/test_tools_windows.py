"""list_windows and focus_window through the server, under openbox."""

import json
import subprocess
import unittest

import xsession
from xsession import McpServer, Probe, XServer, start_openbox, wait_for_active_window


class WindowTools(unittest.TestCase):
    def setUp(self):
        self.x = XServer("1280x800")
        self.addCleanup(self.x.stop)
        wm = start_openbox(self.x)
        self.addCleanup(wm.stop)
        self.target = Probe(xsession.probe_binary(), self.x, title="Zelvan Target Window", geometry="400x300+50+50")
        self.addCleanup(self.target.stop)
        self.other = Probe(xsession.probe_binary(), self.x, title="another window", geometry="400x300+600+300")
        self.addCleanup(self.other.stop)
        self.server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(self.server.stop)

    def windows(self):
        return json.loads(self.server.text("list_windows"))["windows"]

    def test_list_windows_shows_the_probe_with_title_and_pid(self):
        wait_for_active_window(self.x, self.other.window)
        by_id = {w["id"]: w for w in self.windows()}
        target = by_id[self.target.window]
        self.assertEqual(target["title"], "Zelvan Target Window")
        self.assertEqual(target["app"], "ZelvanProbe")
        self.assertEqual(target["pid"], self.target.ready["pid"])
        self.assertFalse(target["minimized"])
        self.assertFalse(target["focused"])
        self.assertTrue(by_id[self.other.window]["focused"])
        self.assertGreaterEqual(target["width"], 400)

    def test_focus_window_by_title_in_another_letter_case_activates_it(self):
        wait_for_active_window(self.x, self.other.window)
        self.assertEqual(self.server.text("focus_window", title="  zelvan TARGET window "),
                         f"focused window {self.target.window} (ZelvanProbe — Zelvan Target Window)")
        wait_for_active_window(self.x, self.target.window)
        self.assertEqual(self.windows()[0]["id"], self.target.window)
        self.target.wait_for(lambda e: e["type"] == "focus_in")

    def test_focus_window_right_after_a_minimise_shows_the_window_with_the_focus(self):
        wait_for_active_window(self.x, self.other.window)
        self.server.text("focus_window", id=self.target.window)
        # The minimise request goes out without waiting for openbox to act on it.
        subprocess.run(["xdotool", "windowminimize", str(self.target.window)], env=self.x.env(), check=True)
        self.assertEqual(self.server.text("focus_window", id=self.target.window),
                         f"focused window {self.target.window} (ZelvanProbe — Zelvan Target Window)")
        listed = self.windows()
        self.assertFalse(next(w for w in listed if w["id"] == self.target.window)["minimized"])
        self.assertEqual([w["id"] for w in listed if w["focused"]], [self.target.window])

    def test_focus_window_by_id(self):
        wait_for_active_window(self.x, self.other.window)
        self.server.text("focus_window", id=self.target.window)
        # The reply follows the X input focus; openbox names the window active once it has read
        # the focus events, a moment later.
        wait_for_active_window(self.x, self.target.window)


if __name__ == "__main__":
    xsession.main()
