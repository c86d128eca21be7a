"""The pointer and keyboard tools through the server, as a window of each back end receives
them (an XCB client on Xvfb, an xdg-shell client and foot on a headless sway, a GTK 4 client on
a headless KWin; GNOME's in test_gnome_input.py, so that its slower sessions run beside these);
nothing stays held after each call or once input ends. One back end alone: `-k X11`,
`-k Wayland` or `-k Kde`."""

import unittest

import wsession
import xsession
from input_adapters import NOTHING_HELD, Button, Kde, Key, Motion, Scroll, Wayland, X11, typed_text
from xsession import McpServer

KEYSYM = {"Shift_L": 0xFFE1, "Control_L": 0xFFE3, "Super_L": 0xFFEB}
SENT = "sent 3 characters, but no window is known to have keyboard focus to receive them"


class InputTools:
    """The tools against a window that has the focus; `backend` is the adapter."""

    backend = None

    def setUp(self):
        self.backend.require(self)
        self.server, self.session, self.probe = self.backend.start_with_window(self)

    def tearDown(self):
        # Whatever a call did, nothing stays down once the server has ended.
        if self.server.proc.poll() is None:
            self.assertEqual(self.server.finish(), 0)
        self.assert_nothing_held()

    def assert_nothing_held(self):
        self.assertEqual(self.probe.held(), NOTHING_HELD)

    def test_click_and_double_click_land_at_the_point(self):
        self.assertEqual(self.server.text("click", x=100, y=200), "clicked left at screen (100, 200)")
        self.assertEqual(self.server.text("click", x=120, y=220, button="right"),
                         "clicked right at screen (120, 220)")
        self.assertEqual(self.server.text("double_click", x=300, y=310), "double-clicked at screen (300, 310)")
        facts = self.probe.received()
        self.assertEqual([f for f in facts if isinstance(f, Scroll)], [])
        presses = [f for f in facts if isinstance(f, Button) and f.pressed]
        self.assertEqual([(f.button, f.x, f.y) for f in presses],
                         [("left", 100, 200), ("right", 120, 220), ("left", 300, 310), ("left", 300, 310)])
        # Close enough together for any toolkit's double-click time.
        self.assertLess(presses[3].time - presses[2].time, 200)
        self.assert_nothing_held()

    def test_drag_moves_with_the_button_down(self):
        self.assertEqual(self.server.text("drag", x1=100, y1=100, x2=400, y2=300),
                         "dragged from screen (100, 100) to (400, 300)")
        facts = [f for f in self.probe.received() if isinstance(f, (Button, Motion))]
        press = next(i for i, f in enumerate(facts) if isinstance(f, Button) and f.pressed)
        release = next(i for i, f in enumerate(facts) if isinstance(f, Button) and not f.pressed)
        self.assertEqual((facts[press].button, facts[press].x, facts[press].y), ("left", 100, 100))
        self.assertEqual((facts[release].button, facts[release].x, facts[release].y), ("left", 400, 300))
        drags = facts[press + 1:release]
        self.assertGreaterEqual(len(drags), 2)
        self.assertTrue(all(isinstance(f, Motion) and f.buttons == ("left",) for f in drags), drags)
        self.assert_nothing_held()

    def test_scroll_down_and_right_by_wheel_steps(self):
        self.assertEqual(self.server.text("scroll", x=50, y=60), "scrolled dx=0 dy=3 at screen (50, 60)")
        self.server.text("scroll", x=50, y=60, dx=2, dy=-1)
        facts = self.probe.received()
        self.assertEqual([(f.axis, f.step, f.x, f.y) for f in facts if isinstance(f, Scroll)],
                         [("vertical", 1, 50, 60)] * 3 + [("vertical", -1, 50, 60)] + [("horizontal", 1, 50, 60)] * 2)
        self.assertEqual([f for f in facts if isinstance(f, Button)], [])
        self.assertEqual(self.probe.position(), (50, 60))

    def test_key_combinations_arrive_with_their_modifiers(self):
        for combo in ["ctrl+shift+a", "shift", "cmd+c", "cmd++"]:
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
            self.assert_nothing_held()
        presses = [(f.keysym, f.modifiers) for f in self.probe.received() if isinstance(f, Key) and f.pressed]
        if self.backend.plus_takes_shift:
            plus = [(KEYSYM["Super_L"], ()), (KEYSYM["Shift_L"], ("super",)), (ord("+"), ("shift", "super"))]
        else:
            plus = [(KEYSYM["Super_L"], ()), (ord("+"), ("super",))]
        self.assertEqual(presses, [
            (KEYSYM["Control_L"], ()), (KEYSYM["Shift_L"], ("ctrl",)), (ord("A"), ("shift", "ctrl")),
            (KEYSYM["Shift_L"], ()),
            (KEYSYM["Super_L"], ()), (ord("c"), ("super",)),  # cmd is Super
        ] + plus)

    def test_insert_and_printscreen_are_keys_on_linux(self):
        for combo in ["insert", "printscreen"]:
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
        presses = [(f.keysym, f.modifiers) for f in self.probe.received() if isinstance(f, Key) and f.pressed]
        self.assertEqual(presses, [(0xFF63, ()), (0xFF61, ())])  # Insert, Print

    def test_type_unicode_text(self):
        text = "안녕하세요 café 😀\n"
        self.assertEqual(self.server.text("type", text=text), "typed 13 characters")
        self.assertEqual(typed_text(self.probe.received()), text)
        self.assert_nothing_held()


class ReplyFollowsTheFocus:
    """The type tool's reply says the text was sent, not typed, while no window has the focus."""

    backend = None

    def test_text_is_typed_only_while_a_window_has_the_focus(self):
        self.backend.require(self)
        server, session = self.backend.start_without_window(self)
        self.assertEqual(server.text("type", text="abc"), SENT)

        probe = self.backend.open_window(self, session, "focus")
        self.assertEqual(server.text("type", text="abc"), "typed 3 characters")
        self.assertEqual(typed_text(probe.received()), "abc")

        # Once the only window has closed, the keyboard has no window again.
        probe.close()
        self.backend.wait_until_closed(server, session)
        self.assertEqual(server.text("type", text="abc"), SENT)
        self.assertEqual(server.finish(), 0)


class InputToolsOnX11(InputTools, unittest.TestCase):
    backend = X11()


class ReplyFollowsTheFocusOnX11(ReplyFollowsTheFocus, unittest.TestCase):
    backend = X11()


class InputToolsOnWayland(InputTools, unittest.TestCase):
    backend = Wayland()

    def test_unicode_text_arrives_byte_exact_in_foot(self):
        text = "안녕하세요 café 😀\n"
        foot = wsession.Foot(self.session)
        self.addCleanup(foot.stop)
        wsession.wait_until(lambda: self.session.view(app_id="zelvan-foot")["focused"], 10, "foot to have the focus")
        # foot reads the keyboard once its terminal runs: what it echoes back is not awaited,
        # the file is.
        self.assertEqual(self.server.text("type", text=text), "typed 13 characters")
        self.assertEqual(foot.wait_for_text(text.encode()), text.encode())


class ReplyFollowsTheFocusOnWayland(ReplyFollowsTheFocus, unittest.TestCase):
    backend = Wayland()


class InputToolsOnKde(InputTools, unittest.TestCase):
    backend = Kde()

    def test_type_unicode_text(self):
        """Text on the seat's layout goes as its keys, text beyond it through the project's input
        method; either arrives exact in the GTK entry (single-line, so without a line break)."""
        for text in ["Hello, World! 123 ~@#", "안녕하세요 café 😀", "Ünïcödé ✓ 中文"]:
            self.assertEqual(self.server.text("type", text=text), f"typed {len(text)} characters")
            self.probe.raw.wait_for(lambda e, text=text: e["type"] == "text" and e["text"] == text)
            self.assert_nothing_held()
            self.assertEqual(self.server.text("key", combo="ctrl+a"), "pressed ctrl+a")
            self.assertEqual(self.server.text("key", combo="backspace"), "pressed backspace")
            self.probe.raw.wait_for(lambda e: e["type"] == "text" and e["text"] == "")


class ReplyFollowsTheFocusOnKde(ReplyFollowsTheFocus, unittest.TestCase):
    backend = Kde()


class TypingWithoutFocusOnX11(unittest.TestCase):
    """The type tool's reply follows the X input focus: keys discarded or sent to the bare root
    are said to be sent, not typed."""

    def setUp(self):
        X11().require(self)
        self.x = xsession.XServer("1280x800")
        self.addCleanup(self.x.stop)
        # A window that leaves part of the root bare, for the pointer to rest on.
        self.probe = xsession.Probe(xsession.probe_binary(), self.x, title="focus", geometry="400x300+0+0",
                                    focus=True)
        self.addCleanup(self.probe.stop)
        self.server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(self.server.stop)

    def test_the_reply_says_sent_unless_a_window_receives_the_keys(self):
        cases = [
            # (focus, pointer position, reply, what the probe receives)
            ("window", (900, 600), "typed 3 characters", "abc"),
            ("none", (100, 100), SENT, ""),
            ("pointer-root", (100, 100), "typed 3 characters", "abc"),
            ("pointer-root", (900, 600), SENT, ""),
            ("root", (100, 100), "typed 3 characters", "abc"),
            ("root", (900, 600), SENT, ""),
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


if __name__ == "__main__":
    xsession.main()
