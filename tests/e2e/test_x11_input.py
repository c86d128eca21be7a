"""XTEST input of the X11 back end, as the probe client receives it."""

import json
import os
import signal
import subprocess
import unittest

import xsession
from xsession import Driver, loan_records

SHIFT, LOCK, CONTROL, MOD4 = 1, 2, 4, 64
BUTTON1, BUTTON2, BUTTON3 = 256, 512, 1024
ANY_BUTTON = 0x1F00


def hex_text(text):
    return text.encode("utf-8").hex()


def keymap_rows(env):
    """{keycode: its keysyms as xmodmap names them}, "" for an empty row."""
    table = subprocess.run(["xmodmap", "-pke"], env=env, capture_output=True, text=True, check=True).stdout
    return {int(line.split()[1]): line.split("=", 1)[1].strip() for line in table.splitlines()}


class InputCase(unittest.TestCase):
    def setUp(self):
        self.x, self.probe = xsession.start_input_screen(self, "input probe")
        self.driver = Driver(xsession.driver_binary(), self.x.env())
        self.addCleanup(self.driver.stop)
        self.driver.run("open")

    def events(self, *types):
        return self.probe.received(*types)

    def assert_nothing_held(self):
        state = self.probe.state()
        self.assertEqual(state["keys_down"], [])
        self.assertEqual(state["mask"] & (ANY_BUTTON | SHIFT | CONTROL | MOD4), 0, state)

    def keys(self, events):
        return [(e["type"], e["keysym"], e["state"]) for e in events if e["type"].startswith("key")]

    def assert_borrowed_keycodes_empty(self, keycodes):
        rows = keymap_rows(self.x.env())
        for code in keycodes:
            self.assertEqual(rows[code], "", f"keycode {code} still mapped")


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
        for command in ["scroll v 3", "scroll v -2", "scroll h 2", "scroll h -4", "scroll v 0"]:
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
        self.driver.run("close")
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


class Text(InputCase):
    def test_unicode_text_arrives_character_by_character(self):
        text = "안녕하세요 café\u200b😀\n"
        self.driver.run("text " + hex_text(text))
        presses = self.events("key_press")
        typed = "".join(e["text"] for e in presses)
        self.assertEqual(typed, text)
        self.driver.run("close")
        self.assert_borrowed_keycodes_empty({e["keycode"] for e in presses if e["text"] > "\x7f"})
        self.assert_nothing_held()

    def test_breaks_and_tabs_are_their_keys(self):
        self.driver.run("text " + hex_text("a\tb\r\nZ"))
        typed = [e["text"] for e in self.events("key_press") if e["text"]]
        self.assertEqual(typed, ["a", "\t", "b", "\n", "\n", "Z"])
        self.assert_nothing_held()

    def test_more_distinct_characters_than_spare_keycodes(self):
        text = "".join(chr(c) for c in range(0x0100, 0x0100 + 60))
        self.driver.run("text " + hex_text(text))
        self.assertEqual("".join(e["text"] for e in self.events("key_press")), text)
        self.assert_nothing_held()


class BorrowedKeycodes(InputCase):
    """Borrowed keycodes stay with the back end that borrowed them while it lives, and go back
    when it is closed or, if it dies first, when the next back end on the display starts."""

    def typed(self):
        presses = self.events("key_press")
        return "".join(e["text"] for e in presses), {e["text"]: e["keycode"] for e in presses}

    def test_kept_across_posts_and_given_back_on_close(self):
        before = keymap_rows(self.x.env())
        self.driver.run("text " + hex_text("한é"))
        first, codes = self.typed()
        self.assertEqual(first, "한é")
        rows = keymap_rows(self.x.env())
        self.assertEqual(rows[codes["한"]].split()[:2], ["UD55C", "UD55C"])
        self.driver.run("text " + hex_text("é한é"))
        again, codes_again = self.typed()
        self.assertEqual(again, "é한é")
        self.assertEqual(codes_again, codes)  # no remapping for text already borrowed for
        self.driver.run("close")
        self.assertEqual(keymap_rows(self.x.env()), before)
        self.assertEqual(loan_records(self.x.env()), set())

    def test_a_process_killed_while_typing_leaves_its_keycodes_to_the_next(self):
        before = keymap_rows(self.x.env())
        spare = {code for code, row in before.items() if row == ""}
        syllables = "".join(chr(0xAC00 + i * 37) for i in range(300))
        for _ in range(2):
            server = xsession.McpServer(xsession.SERVER_BINARY, self.x.env())
            self.addCleanup(server.stop)
            request = {"jsonrpc": "2.0", "id": 99, "method": "tools/call",
                       "params": {"name": "type", "arguments": {"text": syllables}}}
            server.proc.stdin.write(json.dumps(request).encode() + b"\n")
            server.proc.stdin.flush()
            self.probe.wait_for(lambda e: e["type"] == "key_press" and e["text"] == syllables[40])
            os.kill(server.pid, signal.SIGKILL)
            server.proc.wait()
            # Left mapped: every spare keycode but the two a process leaves to others.
            rows = keymap_rows(self.x.env())
            self.assertLessEqual(len([code for code in spare if rows[code] == ""]), 2)
            self.assertEqual(len(loan_records(self.x.env())), 1)
        dead = loan_records(self.x.env())
        self.probe.drain()

        self.driver.run("text " + hex_text("é한"))
        self.assertEqual(self.typed()[0], "é한")
        live = loan_records(self.x.env())  # the dead one's record is gone, the new one's own is there
        self.assertEqual(len(live), 1)
        self.assertNotEqual(live, dead)
        self.driver.run("close")
        self.assertEqual(keymap_rows(self.x.env()), before)
        self.assertEqual(loan_records(self.x.env()), set())

    def test_a_live_back_end_keeps_its_keycodes_while_another_types(self):
        before = keymap_rows(self.x.env())
        # More distinct characters than spare keycodes: the first keeps all it may.
        self.driver.run("text " + hex_text("".join(chr(0x0100 + i) for i in range(30)) + "한é"))
        _, first_codes = self.typed()
        first_codes = {text: first_codes[text] for text in "한é"}
        rows = keymap_rows(self.x.env())
        mine = {code: row for code, row in rows.items() if row != before[code]}
        self.assertTrue(set(first_codes.values()) <= set(mine))

        other = Driver(xsession.driver_binary(), self.x.env())
        self.addCleanup(other.stop)
        other.run("open")
        other.run("text " + hex_text("é한글"))
        typed, other_codes = self.typed()
        self.assertEqual(typed, "é한글")
        # The second neither reclaimed nor pressed the first one's keycodes.
        self.assertEqual({code: keymap_rows(self.x.env())[code] for code in mine}, mine)
        self.assertEqual(set(other_codes.values()) & set(first_codes.values()), set())
        other.run("close")
        self.assertEqual({code: keymap_rows(self.x.env())[code] for code in mine}, mine)

        self.driver.run("text " + hex_text("é한"))
        self.assertEqual(self.typed(), ("é한", first_codes))
        self.driver.run("close")
        self.assertEqual(keymap_rows(self.x.env()), before)


if __name__ == "__main__":
    xsession.main()
