"""The Windows build's desktop under Wine on Xvfb, as the Win32 probe receives it: screenshot
pixels and description, the pointer tools at mapped points, keys and their modifiers, Korean
and emoji text exact, the delete refusal, the window tools, and nothing held once input ends.
Wine has no DXGI Desktop Duplication (E_NOTIMPL): captures here are the BitBlt path.

    test_wine_desktop.py zelvan-desktop.exe
"""

import json
import signal
import unittest

import winesession
import xsession
from winesession import WineProbe, start_server, typed

VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RETURN, VK_TAB = 0x10, 0x11, 0x12, 0x5B, 0x0D, 0x09
SESSION = None


def setUpModule():
    global SESSION
    SESSION = winesession.WineSession("1280x800")


def tearDownModule():
    SESSION.stop()


class Desktop(unittest.TestCase):
    """One probe window with the pattern, in front, and a server for each case."""

    def setUp(self):
        self.probe = WineProbe(SESSION, "wine probe", "600x400+100+80", pattern=True)
        self.addCleanup(self.probe.stop)
        self.client = self.probe.ready["client"]
        self.probe.wait_for(lambda e: e["type"] == "focus_in", 60)
        self.server = start_server(SESSION)
        self.addCleanup(self.server.stop)

    def tearDown(self):
        # However a case went, the server ends with exit 0 at the end of its input and leaves
        # no key or button down.
        if self.server.proc.poll() is None:
            self.assertEqual(self.server.finish(), 0)
        self.assertEqual(self.probe.held(), [])

    def at(self, dx, dy):
        """A point of the probe's client area on the screen."""
        return self.client[0] + dx, self.client[1] + dy

    def test_screenshot_shows_the_window_and_describes_the_display(self):
        info, pixel = xsession.screenshot(self, self.server)
        self.assertEqual((info["width"], info["height"], info["screen_size"], info["screen_origin"]),
                         (1280, 800, [1280, 800], [0, 0]))
        self.assertEqual((info["physical_width"], info["physical_height"], info["device_scale_factor"]),
                         (1280, 800, 1.0))
        self.assertEqual((info["display"], info["displays"]), (0, 1))
        for square in self.probe.ready["squares"]:
            x, y = self.at(square["x"] + square["size"] // 2, square["y"] + square["size"] // 2)
            rgb = square["rgb"]
            self.assertEqual(pixel(x, y), (rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), square["name"])
        self.assertEqual(pixel(*self.at(130, 130)), (0, 0, 0))

    def test_clicks_land_at_the_point_and_two_make_a_double_click(self):
        x, y = self.at(50, 60)
        self.assertEqual(self.server.text("click", x=x, y=y), f"clicked left at screen ({x}, {y})")
        self.server.text("click", x=x + 10, y=y + 5, button="right")
        self.server.text("double_click", x=x + 200, y=y + 100)
        self.probe.wait_for(lambda e: e["type"] == "double_click")
        downs = [(e["type"], e["button"], e["x"], e["y"]) for e in self.probe.seen
                 if e["type"] in ("button_down", "double_click")]
        self.assertEqual(downs, [("button_down", "left", x, y), ("button_down", "right", x + 10, y + 5),
                                 ("button_down", "left", x + 200, y + 100), ("double_click", "left", x + 200, y + 100)])

    def test_drag_moves_with_the_button_down(self):
        (x1, y1), (x2, y2) = self.at(20, 20), self.at(300, 250)
        self.assertEqual(self.server.text("drag", x1=x1, y1=y1, x2=x2, y2=y2),
                         f"dragged from screen ({x1}, {y1}) to ({x2}, {y2})")
        events = self.probe.events_through(lambda e: e["type"] == "button_up")
        press = next(i for i, e in enumerate(events) if e["type"] == "button_down")
        self.assertEqual((events[press]["x"], events[press]["y"]), (x1, y1))
        self.assertEqual((events[-1]["x"], events[-1]["y"], events[-1]["button"]), (x2, y2, "left"))
        moves = [e for e in events[press + 1:-1] if e["type"] == "motion"]
        self.assertGreaterEqual(len(moves), 1)
        self.assertTrue(all(e["buttons"] == ["left"] for e in moves), moves)
        self.assertEqual((moves[-1]["x"], moves[-1]["y"]), (x2, y2))

    def test_a_console_interrupt_in_a_drag_ends_the_server_with_nothing_held(self):
        # Wine turns SIGINT into the console's Ctrl-C event. Sent once the button is down, it
        # finds the drag under way, or just over on a slow machine: either way the server ends
        # at once with exit 0 and has let go of the button.
        (x1, y1), (x2, y2) = self.at(20, 20), self.at(500, 300)
        self.server.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "id": 99, "method": "tools/call", "params": {
            "name": "drag", "arguments": {"x1": x1, "y1": y1, "x2": x2, "y2": y2}}}).encode() + b"\n")
        self.server.proc.stdin.flush()
        self.probe.wait_for(lambda e: e["type"] == "button_down")
        self.server.proc.send_signal(signal.SIGINT)
        self.assertEqual(self.server.proc.wait(timeout=60), 0)
        self.probe.wait_for(lambda e: e["type"] == "button_up")

    def test_scroll_by_wheel_steps_down_and_right(self):
        x, y = self.at(100, 100)
        self.server.text("scroll", x=x, y=y, dy=3)
        self.server.text("scroll", x=x, y=y, dx=2, dy=-1)
        self.probe.wait_for(lambda e: e["type"] == "wheel" and e["axis"] == "horizontal")
        wheels = [(e["axis"], e["delta"]) for e in self.probe.seen if e["type"] == "wheel"]
        self.assertEqual(wheels, [("vertical", -360), ("vertical", 120), ("horizontal", 240)])

    def test_key_combinations_arrive_with_their_modifiers(self):
        for combo in ["ctrl+a", "shift+b", "up", "cmd+c", "alt+5"]:
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
        self.probe.wait_for(lambda e: e["type"] == "key_up" and e["vk"] == ord("5"))
        downs = [(e["vk"], e["extended"], e["ctrl"], e["shift"], e["alt"], e["win"])
                 for e in self.probe.seen if e["type"] == "key_down"]
        self.assertEqual(downs, [
            (VK_CONTROL, False, True, False, False, False), (ord("A"), False, True, False, False, False),
            (VK_SHIFT, False, False, True, False, False), (ord("B"), False, False, True, False, False),
            (0x26, True, False, False, False, False),  # the Up arrow, with the extended flag
            (VK_LWIN, True, False, False, False, True), (ord("C"), False, False, False, False, True),
            (VK_MENU, False, False, False, True, False), (ord("5"), False, False, False, True, False),
        ])
        # Ctrl+A types U+0001, Shift+B a capital.
        self.assertEqual(typed(self.probe.seen)[:2], "\x01B")

    def test_text_arrives_exact_with_breaks_and_tabs_as_keys(self):
        text = "안녕하세요 café 😀\n\tx\r\ny"
        self.assertEqual(self.server.text("type", text=text), "typed 18 characters")
        self.probe.wait_for(lambda e: e["type"] == "char" and e["unit"] == ord("y"))
        # Enter types a carriage return, whatever break it stands for; a CR LF pair is one Enter.
        self.assertEqual(typed(self.probe.seen), "안녕하세요 café 😀\r\tx\ry")
        keys = [e["vk"] for e in self.probe.seen if e["type"] == "key_down" and e["vk"] in (VK_RETURN, VK_TAB)]
        self.assertEqual(keys, [VK_RETURN, VK_TAB, VK_RETURN])

    def test_permanent_delete_shortcuts_are_refused_and_nothing_is_pressed(self):
        for combo in ["shift+delete", "cmd+alt+backspace"]:
            self.assertIn("is a permanent-delete shortcut", self.server.error("key", combo=combo))
        self.assertEqual(self.server.text("key", combo="delete"), "pressed delete")
        self.probe.wait_for(lambda e: e["type"] == "key_up" and e["vk"] == 0x2E)
        downs = [(e["vk"], e["extended"]) for e in self.probe.seen if e["type"] == "key_down"]
        self.assertEqual(downs, [(0x2E, True)])

    def test_permissions_report_windows_with_nothing_missing(self):
        report = json.loads(self.server.text("permissions"))
        self.assertEqual((report["os"], report["accessibility"], report["screen_recording"], report["guide"]),
                         ("windows", True, True, []))


class Windows(unittest.TestCase):
    """Two probe windows: the list shows both, focus_window brings the one behind to the front."""

    def setUp(self):
        self.first = WineProbe(SESSION, "first probe", "400x300+50+50")
        self.addCleanup(self.first.stop)
        self.first.wait_for(lambda e: e["type"] == "focus_in", 60)
        self.second = WineProbe(SESSION, "second probe", "400x300+600+200")
        self.addCleanup(self.second.stop)
        self.second.wait_for(lambda e: e["type"] == "focus_in", 60)
        self.first.wait_for(lambda e: e["type"] == "focus_out", 60)
        self.server = start_server(SESSION)
        self.addCleanup(self.server.stop)

    def listed(self):
        windows = json.loads(self.server.text("list_windows"))["windows"]
        return {w["title"]: w for w in windows if w["title"].endswith(" probe")}

    def test_list_windows_and_focus_window(self):
        listed = self.listed()
        self.assertEqual(set(listed), {"first probe", "second probe"})
        for probe in (self.first, self.second):
            window = listed[probe.ready["title"]]
            left, top, width, height = probe.ready["frame"]
            self.assertEqual((window["app"], window["pid"], window["id"]),
                             ("windows-probe.exe", probe.ready["pid"], probe.ready["window"]))
            self.assertEqual((window["x"], window["y"], window["width"], window["height"]), (left, top, width, height))
            self.assertFalse(window["minimized"])
        self.assertEqual((listed["first probe"]["focused"], listed["second probe"]["focused"]), (False, True))
        # Wine's own helper windows (the tray, IME, DDE) are not application windows.
        titles = [w["title"] for w in json.loads(self.server.text("list_windows"))["windows"]]
        self.assertEqual(sorted(titles), ["first probe", "second probe"])

        reply = self.server.text("focus_window", title="FIRST")
        self.assertTrue(reply.startswith(f"focused window {self.first.ready['window']} (windows-probe.exe"), reply)
        self.first.wait_for(lambda e: e["type"] == "focus_in")
        self.assertEqual((self.listed()["first probe"]["focused"], self.listed()["second probe"]["focused"]),
                         (True, False))
        self.assertEqual(self.server.error("focus_window", id=7), "no window with id 7")
        self.assertEqual(self.server.finish(), 0)

    def test_a_minimised_window_is_listed_so_and_focus_window_restores_it(self):
        self.first.command("minimize")
        self.assertTrue(self.first.wait_for(lambda e: e["type"] == "minimized")["is"])
        # Its bounds are Wine's parking place: Wine answers no placement of another process's
        # window (docs/windows.md).
        self.assertEqual((self.listed()["first probe"]["minimized"], self.listed()["second probe"]["minimized"]),
                         (True, False))
        self.server.text("focus_window", title="first probe")
        self.first.wait_for(lambda e: e["type"] == "focus_in")
        window = self.listed()["first probe"]
        self.assertEqual((window["minimized"], window["focused"]), (False, True))
        self.assertEqual([window["x"], window["y"], window["width"], window["height"]], self.first.ready["frame"])
        self.assertEqual(self.server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
