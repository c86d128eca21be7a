"""Window enumeration and activation of the X11 back end, with openbox and without a window manager."""

import subprocess
import time
import unittest

import xsession
from xsession import Driver, Probe, XServer, start_openbox

# window id, pid, x, y, width, height, minimized, focused, app, title
ID, PID, X, Y, WIDTH, HEIGHT, MINIMIZED, FOCUSED, APP, TITLE = range(1, 11)


def root_property(server, name):
    out = subprocess.run(["xprop", "-root", name], env=server.env(), capture_output=True, text=True).stdout
    return out.strip().split()[-1]


class WithWindowManager(unittest.TestCase):
    def setUp(self):
        self.x = XServer("1280x800")
        self.addCleanup(self.x.stop)
        self.wm = start_openbox(self.x)
        self.addCleanup(self.wm.stop)
        self.driver = Driver(xsession.driver_binary(), self.x.env())
        self.addCleanup(self.driver.stop)

    def probe(self, title, geometry, **options):
        probe = Probe(xsession.probe_binary(), self.x, title=title, geometry=geometry, **options)
        self.addCleanup(probe.stop)
        return probe

    def windows(self):
        return {int(w[ID]): w for w in self.driver.run("windows")}

    def wait_for_windows(self, predicate):
        deadline = time.monotonic() + 5
        while True:
            windows = self.windows()
            if predicate(windows) or time.monotonic() > deadline:
                return windows
            time.sleep(0.05)

    def test_lists_client_windows_front_first_with_title_pid_class_and_frame(self):
        first = self.probe("Première fenêtre ✓", "300x200+100+100")
        second = self.probe("Second Window", "320x240+500+300")
        # openbox gives the newest window the focus, a moment after mapping it.
        windows = self.wait_for_windows(
            lambda w: first.window in w and w.get(second.window, [""] * 11)[FOCUSED] == "1")
        ids = [int(w[ID]) for w in self.driver.run("windows")]
        self.assertEqual(ids[:2], [second.window, first.window])  # stacking order, top first
        record = windows[first.window]
        self.assertEqual(record[TITLE], "Première fenêtre ✓")
        self.assertEqual(record[APP], "ZelvanProbe")
        self.assertEqual(int(record[PID]), first.ready["pid"])
        self.assertEqual(record[MINIMIZED], "0")
        # The frame openbox draws around the client is part of the window's bounds.
        self.assertGreater(int(record[WIDTH]), 300)
        self.assertGreater(int(record[HEIGHT]), 200)
        # Only the active window's application counts as focused.
        focused = {wid for wid, w in windows.items() if w[FOCUSED] == "1"}
        self.assertEqual(focused, {second.window})

    def test_dock_windows_are_not_listed(self):
        dock = self.probe("a panel", "1280x30+0+0", dock=True)
        normal = self.probe("normal", "200x200+100+100")
        windows = self.wait_for_windows(lambda w: normal.window in w)
        self.assertIn(normal.window, windows)
        self.assertNotIn(dock.window, windows)

    def test_bringing_a_window_to_the_front_activates_it(self):
        first = self.probe("first", "300x200+100+100")
        second = self.probe("second", "300x200+500+100")
        self.wait_for_windows(lambda w: first.window in w and second.window in w)
        self.driver.run(f"front {first.window}")
        self.assertEqual(int(root_property(self.x, "_NET_ACTIVE_WINDOW"), 16), first.window)
        self.assertEqual(self.windows()[first.window][FOCUSED], "1")
        self.assertEqual(int(self.driver.run("windows")[0][ID]), first.window)

    def test_a_minimized_window_is_listed_as_minimized_and_comes_back(self):
        probe = self.probe("to minimize", "300x200+100+100")
        self.wait_for_windows(lambda w: probe.window in w)
        subprocess.run(["xdotool", "windowminimize", str(probe.window)], env=self.x.env(), check=True)
        windows = self.wait_for_windows(lambda w: w.get(probe.window, [""] * 11)[MINIMIZED] == "1")
        self.assertEqual(windows[probe.window][MINIMIZED], "1")
        self.driver.run(f"front {probe.window}")
        self.assertEqual(self.windows()[probe.window][MINIMIZED], "0")

    def test_a_vanished_window_cannot_be_brought_to_the_front(self):
        probe = self.probe("short-lived", "300x200+100+100")
        window = probe.window
        probe.stop()
        ok, text = self.driver.attempt(f"front {window}")
        self.assertFalse(ok)
        self.assertEqual(text, "could not bring the app to the front")


class WithoutWindowManager(unittest.TestCase):
    def test_mapped_top_level_windows_are_listed_and_raised_with_the_focus(self):
        with XServer("1280x800") as x, Driver(xsession.driver_binary(), x.env()) as driver, \
                Probe(xsession.probe_binary(), x, title="lower", geometry="300x200+100+100") as lower, \
                Probe(xsession.probe_binary(), x, title="upper", geometry="300x200+150+150") as upper:
            windows = driver.run("windows")
            self.assertEqual([int(w[ID]) for w in windows], [upper.window, lower.window])
            self.assertEqual(windows[1][X:HEIGHT + 1], ["100", "100", "300", "200"])
            self.assertEqual(windows[1][TITLE], "lower")
            driver.run(f"front {lower.window}")
            lower.wait_for(lambda e: e["type"] == "focus_in")
            windows = driver.run("windows")
            self.assertEqual(int(windows[0][ID]), lower.window)
            self.assertEqual([w[FOCUSED] for w in windows], ["1", "0"])


if __name__ == "__main__":
    xsession.main()
