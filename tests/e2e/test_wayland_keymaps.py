"""Keys and text arrive as named after sway swaps the keyboard layout. sway applies its
keyboard configuration to every keyboard, the server's virtual one too, so a layout change
puts sway's keymap in place of the server's, and the keycodes the server presses would spell
other keys (ctrl+z arrived as ctrl+BackSpace on kr). The calls here are made once before any
change, so that the server's keymap already holds every key they need and only the layout
change can make it send its keymap again."""

import unittest

import xsession
from input_adapters import Key, Wayland, typed_text

CONTROL_L, SUPER_L = 0xFFE3, 0xFFEB
# What the probe sees of each combination: the modifier's key, then the key with the modifier.
COMBOS = {
    "ctrl+z": [(CONTROL_L, ()), (ord("z"), ("ctrl",))],
    "cmd+c": [(SUPER_L, ()), (ord("c"), ("super",))],
    "ctrl+y": [(CONTROL_L, ()), (ord("y"), ("ctrl",))],
}
TEXTS = ["안녕하세요", "undo redo", "Grüße, 세계!"]


class KeymapSwaps(unittest.TestCase):
    backend = Wayland()

    def setUp(self):
        self.backend.require(self)
        self.server, self.sway, self.probe = self.backend.start_with_window(self)
        # Every key of the calls gets its keycode in the server's keymap.
        for call in self.calls():
            call()

    def set_layout(self, layout):
        self.sway.msg(f"input type:keyboard xkb_layout {layout}")

    def calls(self):
        """Each call of the scenario: it asserts the reply and what the probe received."""
        def press(combo):
            self.assertEqual(self.server.text("key", combo=combo), f"pressed {combo}")
            presses = [(f.keysym, f.modifiers) for f in self.probe.received() if isinstance(f, Key) and f.pressed]
            self.assertEqual(presses, COMBOS[combo], combo)

        def type_text(text):
            self.assertEqual(self.server.text("type", text=text), f"typed {len(text)} characters")
            self.assertEqual(typed_text(self.probe.received()), text)

        return [lambda c=c: press(c) for c in COMBOS] + [lambda t=t: type_text(t) for t in TEXTS]

    def test_calls_after_a_layout_change_press_what_they_name(self):
        for layout in ("de", "kr", "us"):
            with self.subTest(layout=layout):
                self.set_layout(layout)
                for call in self.calls():
                    call()

    def test_a_layout_change_between_any_two_calls(self):
        layouts = ["de", "kr", "us"]
        for i, call in enumerate(self.calls()):
            self.set_layout(layouts[i % len(layouts)])
            call()

    def test_no_keymap_is_sent_while_the_layout_stays(self):
        # The server's keymap is in place and has every key: clients have nothing to rebuild.
        before = len(self.probe.raw.seen)
        for call in self.calls():
            call()
        self.assertEqual([e for e in self.probe.raw.seen[before:] if e["type"] == "keymap"], [])


if __name__ == "__main__":
    xsession.main()
