"""The pointer and keyboard tools through the server, as an X client receives them."""

import json
import time
import unittest

import xsession
from xsession import McpServer

SHIFT, CONTROL, MOD4 = 1, 4, 64
BUTTON1 = 256
ANY_BUTTON = 0x1F00


class ToolInput(unittest.TestCase):
    def setUp(self):
        self.x, self.probe = xsession.start_input_screen(self, "tool input")
        self.server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(self.server.stop)
        self.probe.drain(0.1)

    def tearDown(self):
        # Whatever a call did, nothing stays down once the server has ended.
        if self.server.proc.poll() is None:
            self.assertEqual(self.server.finish(), 0)
        self.assert_nothing_held()

    def assert_nothing_held(self):
        state = self.probe.state()
        self.assertEqual(state["keys_down"], [])
        self.assertEqual(state["mask"] & (ANY_BUTTON | SHIFT | CONTROL | MOD4), 0, state)

    def events(self, *types):
        return [e for e in self.probe.drain() if e["type"] in types]

    def test_click_and_double_click_land_at_the_point(self):
        self.assertEqual(self.server.text("click", x=100, y=200), "clicked left at screen (100, 200)")
        self.assertEqual(self.server.text("click", x=120, y=220, button="right"),
                         "clicked right at screen (120, 220)")
        self.assertEqual(self.server.text("double_click", x=300, y=310), "double-clicked at screen (300, 310)")
        presses = self.events("button_press")
        self.assertEqual([(e["button"], e["root_x"], e["root_y"]) for e in presses],
                         [(1, 100, 200), (3, 120, 220), (1, 300, 310), (1, 300, 310)])
        # Close enough together for any X toolkit's double-click time.
        self.assertLess(presses[3]["time"] - presses[2]["time"], 200)
        self.assert_nothing_held()

    def test_drag_moves_with_the_button_down(self):
        self.assertEqual(self.server.text("drag", x1=100, y1=100, x2=400, y2=300),
                         "dragged from screen (100, 100) to (400, 300)")
        events = self.events("button_press", "button_release", "motion")
        press = next(i for i, e in enumerate(events) if e["type"] == "button_press")
        release = next(i for i, e in enumerate(events) if e["type"] == "button_release")
        self.assertEqual((events[press]["root_x"], events[press]["root_y"]), (100, 100))
        self.assertEqual((events[release]["root_x"], events[release]["root_y"]), (400, 300))
        drags = events[press + 1:release]
        self.assertGreaterEqual(len(drags), 2)
        self.assertTrue(all(e["type"] == "motion" and e["state"] & BUTTON1 for e in drags))
        self.assert_nothing_held()

    def test_scroll_down_and_right_by_lines(self):
        self.assertEqual(self.server.text("scroll", x=50, y=60), "scrolled dx=0 dy=3 at screen (50, 60)")
        self.server.text("scroll", x=50, y=60, dx=2, dy=-1)
        presses = [(e["button"], e["root_x"], e["root_y"]) for e in self.events("button_press")]
        self.assertEqual(presses, [(5, 50, 60)] * 3 + [(4, 50, 60)] + [(7, 50, 60)] * 2)

    def test_key_combinations_as_a_user_presses_them(self):
        for combo in ["ctrl+shift+a", "shift", "cmd+c", "cmd++"]:
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
            self.assert_nothing_held()
        presses = [(e["keysym"], e["state"] & (SHIFT | CONTROL | MOD4)) for e in self.events("key_press")]
        self.assertEqual(presses, [
            (0xFFE3, 0), (0xFFE1, CONTROL), (ord("A"), CONTROL | SHIFT),  # ctrl+shift+a
            (0xFFE1, 0),  # shift alone
            (0xFFEB, 0), (ord("c"), MOD4),  # cmd+c: Super
            (0xFFEB, 0), (0xFFE1, MOD4), (ord("+"), MOD4 | SHIFT),  # cmd++: + needs its Shift on X
        ])

    def test_insert_and_printscreen_are_keys_on_linux(self):
        for combo in ["insert", "printscreen"]:
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
        presses = [(e["keysym"], e["state"]) for e in self.events("key_press")]
        self.assertEqual(presses, [(0xFF63, 0), (0xFF61, 0)])  # Insert, Print

    def test_type_unicode_text(self):
        text = "안녕하세요 café 😀\n"
        self.assertEqual(self.server.text("type", text=text), "typed 13 characters")
        typed = "".join(e["text"] for e in self.events("key_press"))
        self.assertEqual(typed, text)
        self.assert_nothing_held()


class TypingWithoutFocus(unittest.TestCase):
    """The type tool's reply follows the X input focus: keys discarded or sent to the bare root
    are said to be sent, not typed."""

    def setUp(self):
        self.x = xsession.XServer("1280x800")
        self.addCleanup(self.x.stop)
        # A window that leaves part of the root bare, for the pointer to rest on.
        self.probe = xsession.Probe(xsession.probe_binary(), self.x, title="focus", geometry="400x300+0+0",
                                    focus=True)
        self.addCleanup(self.probe.stop)
        self.server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(self.server.stop)

    def test_the_reply_says_sent_unless_a_window_receives_the_keys(self):
        sent = "sent 3 characters, but no window is known to have keyboard focus to receive them"
        cases = [
            # (focus, pointer position, reply, what the probe receives)
            ("window", (900, 600), "typed 3 characters", "abc"),
            ("none", (100, 100), sent, ""),
            ("pointer-root", (100, 100), "typed 3 characters", "abc"),
            ("pointer-root", (900, 600), sent, ""),
            ("root", (100, 100), "typed 3 characters", "abc"),
            ("root", (900, 600), sent, ""),
        ]
        for focus, (x, y), reply, received in cases:
            with self.subTest(focus=focus, pointer=(x, y)):
                self.server.text("move", x=x, y=y)
                self.probe.set_focus(focus)
                self.assertEqual(self.server.text("type", text="abc"), reply)
                # X delivers in order: whatever the text gave the probe comes before a key it
                # is sure to get, so waiting for that key leaves nothing unseen.
                self.probe.set_focus("window")
                self.assertEqual(self.server.text("key", combo="z"), "pressed z")
                self.probe.wait_for(lambda e: e["type"] == "key_press" and e["text"] == "z")
                typed = "".join(e["text"] for e in self.probe.drain(0) if e["type"] == "key_press")
                self.assertEqual(typed, received)
        self.assertEqual(self.server.finish(), 0)


class TypingUnderAWindowManager(unittest.TestCase):
    """openbox keeps the input focus on a window of its own while no client is active: text
    typed then reaches no client, and the reply says it was sent."""

    def test_the_reply_follows_the_active_client(self):
        x = xsession.XServer("1280x800")
        self.addCleanup(x.stop)
        wm = xsession.start_openbox(x)
        self.addCleanup(wm.stop)
        server = McpServer(xsession.SERVER_BINARY, x.env())
        self.addCleanup(server.stop)
        sent = "sent 3 characters, but no window is known to have keyboard focus to receive them"
        self.assertEqual(server.text("type", text="abc"), sent)

        probe = xsession.Probe(xsession.probe_binary(), x, title="managed", geometry="400x300+0+0")
        # openbox gives a new window the focus a moment after mapping it.
        probe.wait_for(lambda e: e["type"] == "focus_in")
        xsession.wait_for_active_window(x, probe.window)
        self.assertEqual(server.text("type", text="abc"), "typed 3 characters")
        probe.wait_for(lambda e: e["type"] == "key_press" and e["text"] == "c")

        # openbox leaves the closed window in _NET_ACTIVE_WINDOW; it is gone from the client list.
        probe.stop()
        deadline = time.monotonic() + 5
        while json.loads(server.text("list_windows"))["windows"]:
            self.assertLess(time.monotonic(), deadline, "the closed window stays listed")
            time.sleep(0.02)
        self.assertEqual(server.text("type", text="abc"), sent)
        self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
