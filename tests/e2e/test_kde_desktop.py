"""The KDE back end on a headless KWin: screenshots, the window tools, the key tool's refusal,
the permissions report with and without the grant, KWin killed and started again between
requests, and the set-up script."""

import json
import subprocess
import time
import unittest

import kde_session
import xsession
from input_adapters import Kde

COLOUR = (0, 128, 255)  # the GTK probe's painted area
DELETE_REFUSAL = "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — 사용자에게 직접 하도록 안내하세요."


class KdeCase(unittest.TestCase):
    def setUp(self):
        Kde().require(self)


class Screenshot(KdeCase):
    def setUp(self):
        super().setUp()
        self.kwin, self.server = kde_session.start_session(self)
        self.probe = kde_session.focused_gtk_probe(self, self.kwin, "painted")

    def test_the_output_is_captured_with_its_description_and_the_probe_s_colour(self):
        info, pixel = xsession.screenshot(self, self.server)
        self.assertEqual((info["width"], info["height"], info["screen_size"], info["screen_origin"]),
                         (1280, 720, [1280, 720], [0, 0]))
        self.assertEqual((info["name"], info["displays"], info["scale"]), ("Virtual-0", 1, 1.0))
        # Below the entry, the painted area fills the full-screen window.
        for x, y in [(20, 200), (640, 400), (1260, 700)]:
            self.assertEqual(pixel(x, y), COLOUR, (x, y))



class LargeScreenshot(KdeCase):
    def test_an_output_larger_than_a_screenshot_is_resampled_and_its_pixels_map_back(self):
        kwin, server = kde_session.start_session(self, size="2800x1400")
        probe = kde_session.focused_gtk_probe(self, kwin, "large")
        info, pixel = xsession.screenshot(self, server)
        self.assertEqual((info["width"], info["height"], info["screen_size"]), (1400, 700, [2800, 1400]))
        self.assertEqual(pixel(700, 350), COLOUR)
        self.assertEqual(server.text("click", x=700, y=350), "clicked left at screen (1400, 700)")
        press = probe.wait_for(lambda e: e["type"] == "button_press")
        self.assertEqual((press["x"], press["y"]), (1400, 700))


class Windows(KdeCase):
    def setUp(self):
        super().setUp()
        self.kwin, self.server = kde_session.start_session(self)
        self.target = kde_session.focused_gtk_probe(self, self.kwin, "Zelvan Target Window")
        self.other = kde_session.focused_gtk_probe(self, self.kwin, "another window")

    def windows(self):
        return json.loads(self.server.text("list_windows"))["windows"]

    def test_list_windows_shows_each_probe_with_title_app_pid_geometry_and_focus(self):
        by_title = {w["title"]: w for w in self.windows()}
        target, other = by_title["Zelvan Target Window"], by_title["another window"]
        self.assertEqual((target["app"], target["pid"], target["minimized"], target["focused"]),
                         ("zelvan-gtk-probe", self.target.ready["pid"], False, False))
        self.assertEqual((target["x"], target["y"], target["width"], target["height"]), (0, 0, 1280, 720))
        self.assertEqual((other["pid"], other["focused"]), (self.other.ready["pid"], True))
        self.assertNotEqual(target["id"], other["id"])
        # Front-most first, and the ids stay from one list to the next.
        self.assertEqual([w["id"] for w in self.windows()], [other["id"], target["id"]])

    def test_focus_window_activates_it_and_keys_then_go_there(self):
        target_id = next(w["id"] for w in self.windows() if w["title"] == "Zelvan Target Window")
        self.assertEqual(self.server.text("focus_window", title="  zelvan TARGET window "),
                         f"focused window {target_id} (zelvan-gtk-probe — Zelvan Target Window)")
        self.target.wait_for(lambda e: e["type"] == "focus_in")
        self.assertEqual(self.windows()[0]["id"], target_id)
        self.assertTrue(self.windows()[0]["focused"])
        self.assertEqual(self.server.text("type", text="abc"), "typed 3 characters")
        self.target.wait_for(lambda e: e["type"] == "text" and e["text"] == "abc")

    def test_focus_window_of_no_such_window_fails(self):
        self.assertTrue(self.server.error("focus_window", id=999999))


class KeyRefusal(KdeCase):
    def test_the_key_tool_refuses_permanent_delete_and_sends_nothing(self):
        kwin, server = kde_session.start_session(self)
        probe = kde_session.focused_gtk_probe(self, kwin, "delete")
        for combo in ["shift+delete", "cmd+alt+backspace", "cmd+alt+delete"]:
            self.assertEqual(server.error("key", combo=combo), "'" + combo + DELETE_REFUSAL)
        self.assertEqual(server.text("key", combo="x"), "pressed x")
        # Keys arrive in order: the x is the first key the probe saw.
        first = probe.wait_for(lambda e: e["type"] == "key_press")
        self.assertEqual(first["keysym"], ord("x"))


class Grants(KdeCase):
    def test_without_the_grant_the_report_and_the_refusals_name_the_set_up_command(self):
        kwin = kde_session.KWin(xsession.SERVER_BINARY, setup=False)
        self.addCleanup(kwin.stop)
        server = kwin.server()
        self.addCleanup(server.stop)
        report = json.loads(server.text("permissions"))
        self.assertEqual((report["screen_recording"], report["accessibility"]), (False, False))
        guide = " ".join(report["guide"])
        self.assertIn("org_kde_kwin_fake_input", guide)
        self.assertIn("org.kde.KWin.ScreenShot2", guide)
        self.assertEqual(guide.count("kde-session-setup.sh session " + kwin.server_binary + " once"), 2)
        self.assertIn("kde-session-setup.sh session " + kwin.server_binary, server.error("click", x=10, y=10))
        # The screenshot tool's refusal sends the assistant to the report above.
        self.assertIn("permissions", server.error("screenshot"))

    def test_a_grant_written_while_kwin_runs_applies_to_a_server_started_afterwards(self):
        kwin = kde_session.KWin(xsession.SERVER_BINARY, setup=False)
        self.addCleanup(kwin.stop)
        kwin.set_up("session")
        server = kwin.server()
        self.addCleanup(server.stop)
        report = json.loads(server.text("permissions"))
        self.assertEqual((report["screen_recording"], report["accessibility"], report["guide"]), (True, True, []))

    def test_without_the_input_method_text_beyond_the_layout_is_refused_before_any_is_sent(self):
        kwin = kde_session.KWin(xsession.SERVER_BINARY, input_method=False)
        self.addCleanup(kwin.stop)
        server = kwin.server()
        self.addCleanup(server.stop)
        probe = kde_session.focused_gtk_probe(self, kwin, "no input method")
        error = server.error("type", text="ab한c")
        self.assertIn("cannot type U+D55C, which is not on the keyboard layout", error)
        self.assertIn("input method is not running", error)
        self.assertIn("kde-session-setup.sh before-compositor", error)
        self.assertEqual(server.text("type", text="xy"), "typed 2 characters")
        # The first text the entry shows is the one typed after the refusal.
        self.assertEqual(probe.wait_for(lambda e: e["type"] == "text")["text"], "x")

    def test_with_the_grant_everything_is_granted(self):
        kwin, server = kde_session.start_session(self)
        report = json.loads(server.text("permissions"))
        self.assertEqual((report["screen_recording"], report["accessibility"], report["guide"]), (True, True, []))


class KWinRestart(KdeCase):
    def test_the_tools_fail_while_kwin_is_down_and_work_once_it_is_back(self):
        kwin, server = kde_session.start_session(self)
        probe = kde_session.focused_gtk_probe(self, kwin, "before")
        self.assertEqual(server.text("type", text="ab"), "typed 2 characters")
        probe.wait_for(lambda e: e["type"] == "text" and e["text"] == "ab")
        kwin.kill_kwin()
        self.assertTrue(server.error("screenshot"))
        self.assertTrue(server.error("click", x=10, y=10))
        kwin.start_kwin()
        after = kde_session.focused_gtk_probe(self, kwin, "after")
        info, pixel = xsession.screenshot(self, server)
        self.assertEqual(pixel(640, 400), COLOUR)
        self.assertEqual(server.text("type", text="cd"), "typed 2 characters")
        after.wait_for(lambda e: e["type"] == "text" and e["text"] == "cd")
        self.assertEqual([w["title"] for w in json.loads(server.text("list_windows"))["windows"]], ["after"])
        self.assertEqual(after.state()["keys_down"], [])
        self.assertEqual(server.finish(), 0)


class SetUpScript(KdeCase):
    def test_it_is_idempotent_and_writes_the_grant_for_the_exact_path(self):
        kwin = kde_session.KWin(xsession.SERVER_BINARY)
        self.addCleanup(kwin.stop)
        applications = kwin.runtime.home / ".local" / "share" / "applications"
        kwinrc = kwin.runtime.home / ".config" / "kwinrc"

        def written():
            return {p.name: p.read_text() for p in applications.iterdir()}, kwinrc.read_text()

        before = written()
        grants = [text for text in before[0].values() if "X-KDE-Wayland-Interfaces" in text]
        self.assertEqual(len(grants), 1)
        self.assertIn(f"\nExec={kwin.server_binary}\n", grants[0])
        self.assertIn("\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n", grants[0])
        self.assertIn("\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n", grants[0])
        entry = applications / "zelvan-desktop-kde-input-method.desktop"
        self.assertIn(f"\nExec={kwin.runtime.root / 'bin' / kde_session.INPUT_METHOD}\n", entry.read_text())
        self.assertIn(f"\nInputMethod={entry}\n", before[1])
        for step in ("before-compositor", "session", "before-compositor"):
            kwin.set_up(step)
        self.assertEqual(written(), before)

    def test_it_refuses_a_path_that_is_no_executable(self):
        result = subprocess.run(["bash", str(kde_session.SETUP_SCRIPT), "session", "/nonexistent/zelvan-desktop"],
                                capture_output=True, text=True, timeout=60)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("/nonexistent/zelvan-desktop", result.stderr)


if __name__ == "__main__":
    xsession.main()
