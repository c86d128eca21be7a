"""Window enumeration and activation of the X11 back end, with openbox and without a window manager."""

import os
import signal
import subprocess
import time
import unittest

import xsession
from xsession import Driver, Probe, XServer, start_openbox

# window id, pid, x, y, width, height, minimized, focused, app, title
ID, PID, X, Y, WIDTH, HEIGHT, MINIMIZED, FOCUSED, APP, TITLE = range(1, 11)


def remove_pid(server, window):
    """The window then carries no _NET_WM_PID, as many clients' windows do not."""
    subprocess.run(["xprop", "-id", str(window), "-remove", "_NET_WM_PID"], env=server.env(), check=True)


def set_pid(server, window, pid):
    """The window then names `pid` as its process, as a second window of that process would."""
    subprocess.run(["xprop", "-id", str(window), "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", str(pid)],
                   env=server.env(), check=True)


def focused_ids(windows):
    return {int(w[ID]) for w in windows if w[FOCUSED] == "1"}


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

    def test_only_the_active_window_is_focused_whether_pids_are_missing_or_shared(self):
        # Two windows without a pid, and two windows of one process.
        bare = [self.probe(f"no pid {i}", f"200x150+{100 + 250 * i}+100") for i in range(2)]
        shared = [self.probe(f"one process {i}", f"200x150+{100 + 250 * i}+400") for i in range(2)]
        for probe in bare:
            remove_pid(self.x, probe.window)
        set_pid(self.x, shared[1].window, shared[0].ready["pid"])
        # openbox activates the newest window once it has taken it on.
        xsession.wait_for_active_window(self.x, shared[1].window)
        self.assertEqual(focused_ids(self.driver.run("windows")), {shared[1].window})
        for target in (bare[0], shared[0], bare[1]):
            self.driver.run(f"front {target.window}")
            self.assertEqual(focused_ids(self.driver.run("windows")), {target.window})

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
        # The back end waits for the X input focus; openbox names the window active once it
        # has read the focus events, a moment later.
        xsession.wait_for_active_window(self.x, first.window)
        self.assertEqual(self.windows()[first.window][FOCUSED], "1")
        self.assertEqual(int(self.driver.run("windows")[0][ID]), first.window)
        # The window that is active already comes to the front again.
        self.driver.run(f"front {first.window}")
        xsession.wait_for_active_window(self.x, first.window)

    def test_a_minimized_window_is_listed_as_minimized_and_comes_back(self):
        probe = self.probe("to minimize", "300x200+100+100")
        self.wait_for_windows(lambda w: probe.window in w)
        subprocess.run(["xdotool", "windowminimize", str(probe.window)], env=self.x.env(), check=True)
        windows = self.wait_for_windows(lambda w: w.get(probe.window, [""] * 11)[MINIMIZED] == "1")
        self.assertEqual(windows[probe.window][MINIMIZED], "1")
        self.driver.run(f"front {probe.window}")
        self.assertEqual(self.windows()[probe.window][MINIMIZED], "0")

    def test_a_window_brought_back_right_after_minimizing_is_listed_shown_and_focused(self):
        probe = self.probe("minimized and back", "300x200+100+100")
        other = self.probe("other", "300x200+500+100")
        xsession.wait_for_active_window(self.x, other.window)
        self.driver.run(f"front {probe.window}")
        # The minimise request goes out without waiting for openbox to act on it.
        subprocess.run(["xdotool", "windowminimize", str(probe.window)], env=self.x.env(), check=True)
        self.driver.run(f"front {probe.window}")
        record = self.windows()[probe.window]
        self.assertEqual((record[MINIMIZED], record[FOCUSED]), ("0", "1"))

    def test_bringing_to_the_front_waits_for_the_manager_to_act_on_the_request(self):
        probe = self.probe("waited for", "300x200+100+100")
        xsession.wait_for_active_window(self.x, probe.window)
        # While openbox is stopped, its properties still name the window active and shown, and
        # the minimise request waits unread.
        os.kill(self.wm.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, self.wm.pid, signal.SIGCONT)
        subprocess.run(["xdotool", "windowminimize", str(probe.window)], env=self.x.env(), check=True)
        ok, text = self.driver.attempt(f"front {probe.window}")
        self.assertEqual((ok, text), (False, "could not bring the app to the front"))
        os.kill(self.wm.pid, signal.SIGCONT)
        self.driver.run(f"front {probe.window}")
        record = self.windows()[probe.window]
        self.assertEqual((record[MINIMIZED], record[FOCUSED]), ("0", "1"))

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

    def test_the_window_that_typed_keys_reach_is_the_one_focused(self):
        with XServer("1280x800") as x, Driver(xsession.driver_binary(), x.env()) as driver, \
                Probe(xsession.probe_binary(), x, title="left", geometry="300x200+100+100") as left, \
                Probe(xsession.probe_binary(), x, title="right", geometry="300x200+500+100") as right:
            for probe in (left, right):
                remove_pid(x, probe.window)
            # (who sets the focus, to what; where the pointer is; the windows focused). Focus on
            # PointerRoot or on the root hands keys to the window under the pointer.
            cases = [
                (left, "window", (10, 10), {left.window}),
                (right, "window", (200, 200), {right.window}),
                (left, "none", (200, 200), set()),
                (left, "pointer-root", (600, 150), {right.window}),
                (left, "pointer-root", (900, 700), set()),
                (right, "root", (200, 200), {left.window}),
            ]
            for setter, focus, pointer, focused in cases:
                with self.subTest(focus=focus, pointer=pointer):
                    subprocess.run(["xdotool", "mousemove", *map(str, pointer)], env=x.env(), check=True)
                    setter.set_focus(focus)
                    self.assertEqual(focused_ids(driver.run("windows")), focused)


if __name__ == "__main__":
    xsession.main()
