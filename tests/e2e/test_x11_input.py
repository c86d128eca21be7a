"""XTEST input of the X11 back end, as the probe client receives it."""

import subprocess
import unittest

import xsession
from xsession import Driver

SHIFT, LOCK, CONTROL, MOD4 = 1, 2, 4, 64
BUTTON1, BUTTON2, BUTTON3 = 256, 512, 1024
ANY_BUTTON = 0x1F00


def hex_text(text):
    return text.encode("utf-8").hex()


class InputCase(unittest.TestCase):
    def setUp(self):
        self.x, self.probe = xsession.start_input_screen(self, "input probe")
        self.driver = Driver(xsession.driver_binary(), self.x.env())
        self.addCleanup(self.driver.stop)
        self.driver.run("open")

    def events(self, *types):
        return [e for e in self.probe.drain() if not types or e["type"] in types]

    def assert_nothing_held(self):
        state = self.probe.state()
        self.assertEqual(state["keys_down"], [])
        self.assertEqual(state["mask"] & (ANY_BUTTON | SHIFT | CONTROL | MOD4), 0, state)

    def keys(self, events):
        return [(e["type"], e["keysym"], e["state"]) for e in events if e["type"].startswith("key")]


class Pointer(InputCase):
    def test_moves_buttons_and_drags_arrive_where_and_as_sent(self):
        self.driver.run("move 100 200")
        self.assertEqual(self.driver.run("pointer"), [["pointer", "100", "200"]])
        self.driver.run("button left down")
        self.assertEqual(self.driver.run("buttons"), [["buttons", "1"]])
        self.driver.run("move 300 250")
        self.driver.run("button left up")
        self.assertEqual(self.driver.run("buttons"), [["buttons", "0"]])
        for name, button, bit in [("right", 3, "2"), ("middle", 2, "4")]:
            self.driver.run(f"button {name} down")
            self.assertEqual(self.driver.run("buttons"), [["buttons", bit]])
            self.driver.run(f"button {name} up")
        got = [(e["type"], e.get("button"), e["root_x"], e["root_y"], e["state"] & ANY_BUTTON)
               for e in self.events("motion", "button_press", "button_release")]
        self.assertEqual(got, [
            ("motion", None, 100, 200, 0),
            ("button_press", 1, 100, 200, 0),
            ("motion", None, 300, 250, BUTTON1),  # a drag: the button is down
            ("button_release", 1, 300, 250, BUTTON1),
            ("button_press", 3, 300, 250, 0),
            ("button_release", 3, 300, 250, BUTTON3),
            ("button_press", 2, 300, 250, 0),
            ("button_release", 2, 300, 250, BUTTON2),
        ])
        self.assert_nothing_held()

    def test_wheel_lines_are_button_clicks(self):
        self.driver.run("move 50 50")
        for command in ["scroll -3", "scroll 2", "scroll 0 -2", "scroll 0 4", "scroll 0"]:
            self.driver.run(command)
        presses = [e["button"] for e in self.events("button_press")]
        self.assertEqual(presses, [5, 5, 5, 4, 4, 7, 7, 6, 6, 6, 6])
        self.assert_nothing_held()

    def test_closing_releases_what_is_still_down(self):
        self.driver.run("move 10 10")
        self.driver.run("button left down")
        self.driver.run("key Shift down")
        self.driver.run("key U+1F600 down")  # on a borrowed keycode
        self.driver.run("close")
        released = [e.get("button", e.get("keysym")) for e in self.events("button_release", "key_release")]
        self.assertCountEqual(released, [1, 0xFFE1, 0x1F600 | 0x01000000])
        self.assert_nothing_held()


class Keys(InputCase):
    def click(self, key):
        self.driver.run(f"key {key} down")
        self.driver.run(f"key {key} up")

    def test_held_modifiers_are_real_modifiers_for_the_client(self):
        # ctrl+shift+a, as the key tool posts it: modifiers down, the key clicked, modifiers up.
        self.driver.run("key Control down")
        self.driver.run("key Shift down")
        self.click("U+61")
        self.driver.run("key Shift up")
        self.driver.run("key Control up")
        self.assertEqual(self.keys(self.events()), [
            ("key_press", 0xFFE3, 0),
            ("key_press", 0xFFE1, CONTROL),
            ("key_press", ord("A"), CONTROL | SHIFT),
            ("key_release", ord("A"), CONTROL | SHIFT),
            ("key_release", 0xFFE1, CONTROL | SHIFT),
            ("key_release", 0xFFE3, CONTROL),
        ])
        self.assert_nothing_held()

    def test_command_is_super_and_option_is_alt(self):
        self.driver.run("key Command down")
        self.click("U+63")
        self.driver.run("key Command up")
        self.driver.run("key Option down")
        self.driver.run("key Option up")
        got = self.keys(self.events("key_press"))
        self.assertEqual(got, [("key_press", 0xFFEB, 0), ("key_press", ord("c"), MOD4), ("key_press", 0xFFE9, 0)])
        self.assert_nothing_held()

    def test_characters_at_the_shifted_level_get_their_shift(self):
        for key in ["U+2B", "U+41", "U+31"]:  # '+', 'A', '1'
            self.click(key)
        texts = [(e["text"], e["state"] & SHIFT) for e in self.events("key_press") if e["text"]]
        self.assertEqual(texts, [("+", SHIFT), ("A", SHIFT), ("1", 0)])
        self.assert_nothing_held()

    def test_keys_no_key_has_are_typed_on_a_borrowed_keycode_given_back_afterwards(self):
        for key in ["F13", "F20", "U+E9"]:
            self.click(key)
        self.driver.run("media VolumeUp down")
        self.driver.run("media VolumeUp up")
        presses = [e for e in self.events("key_press")]
        self.assertEqual([e["keysym"] for e in presses], [0xFFCA, 0xFFD1, 0xE9, 0x1008FF13])
        self.assert_borrowed_keycodes_empty({e["keycode"] for e in presses[:3]})
        self.assert_nothing_held()

    def test_caps_lock_toggles(self):
        self.click("CapsLock")
        self.click("U+62")
        self.click("CapsLock")
        self.click("U+62")
        texts = [e["text"] for e in self.events("key_press") if e["text"]]
        self.assertEqual(texts, ["B", "b"])

    def test_caps_lock_does_not_invert_typed_text(self):
        self.click("CapsLock")
        self.driver.run("text " + hex_text("Ab"))
        self.click("U+63")
        texts = [e["text"] for e in self.events("key_press") if e["text"]]
        self.assertEqual(texts, ["A", "b", "C"])  # the key after the text sees Caps Lock again

    def assert_borrowed_keycodes_empty(self, keycodes):
        table = subprocess.run(["xmodmap", "-pke"], env=self.x.env(), capture_output=True, text=True).stdout
        rows = {int(line.split()[1]): line.split("=", 1)[1].strip() for line in table.splitlines()}
        for code in keycodes:
            self.assertEqual(rows[code], "", f"keycode {code} still mapped")


class Text(InputCase):
    def test_unicode_text_arrives_character_by_character(self):
        text = "안녕하세요 café 😀\n"
        self.driver.run("text " + hex_text(text))
        presses = self.events("key_press")
        typed = "".join(e["text"] for e in presses)
        self.assertEqual(typed, text)
        self.assert_borrowed_keycodes_empty({e["keycode"] for e in presses if e["text"] > "\x7f"})
        self.assert_nothing_held()

    def test_breaks_tabs_and_the_zero_width_space(self):
        self.driver.run("text " + hex_text("a\tb\u200b\r\u200b\nZ"))
        typed = [e["text"] for e in self.events("key_press") if e["text"]]
        self.assertEqual(typed, ["a", "\t", "b", "\n", "\n", "Z"])
        self.assert_nothing_held()

    def test_more_distinct_characters_than_spare_keycodes(self):
        text = "".join(chr(c) for c in range(0x0100, 0x0100 + 60))
        self.driver.run("text " + hex_text(text))
        self.assertEqual("".join(e["text"] for e in self.events("key_press")), text)
        self.assert_nothing_held()


# Borrowed keycodes are given back; assert_borrowed_keycodes_empty is shared by the key cases.
Text.assert_borrowed_keycodes_empty = Keys.assert_borrowed_keycodes_empty


if __name__ == "__main__":
    xsession.main()
