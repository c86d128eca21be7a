"""Which named key a character's key is on X11, and the key tool's permanent-delete refusal
deciding on that key rather than on the combination's spelling."""

import subprocess
import unittest

import xsession
from xsession import Driver, McpServer

REFUSAL = "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — 사용자에게 직접 하도록 안내하세요."
CONTROL_L, SHIFT_L, BACKSPACE = 0xFFE3, 0xFFE1, 0xFF08


class DeleteKeys(unittest.TestCase):
    def setUp(self):
        self.x, self.probe = xsession.start_input_screen(self, "delete keys probe")
        # A layout that puts characters on the shifted level of BackSpace and Delete.
        rows = ["keycode 22 = BackSpace section BackSpace section", "keycode 119 = Delete degree Delete degree"]
        for row in rows:
            subprocess.run(["xmodmap", "-e", row], env=self.x.env(), check=True)

    def test_the_back_end_names_the_key_a_character_is_on(self):
        driver = Driver(xsession.driver_binary(), self.x.env())
        self.addCleanup(driver.stop)
        driver.run("open")
        cases = [("U+A7", "Backspace"), ("U+B0", "ForwardDelete"), ("U+20", "Space"), ("U+61", "none"),
                 ("U+41", "none"), ("U+AC00", "none")]  # "가" is on no key: a borrowed keycode is none
        for character, name in cases:
            self.assertEqual(driver.run(f"named {character}"), [["named", name]], character)

    def test_the_key_tool_refuses_characters_on_delete_keys_and_presses_the_rest(self):
        server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(server.stop)
        for combo in ["shift+°", "cmd+alt+§", "cmd+alt+\b", "shift+\x7f"]:
            self.assertEqual(server.error("key", combo=combo), "'" + combo + REFUSAL)
        self.assertEqual([e for e in self.probe.received() if e["type"].startswith("key")], [])
        for combo in ["ctrl+shift+°", "§", "\b"]:
            self.assertEqual(server.text("key", combo=combo), "pressed " + combo)
        presses = [e["keysym"] for e in self.probe.received() if e["type"] == "key_press"]
        # "§" sits at the shifted level of its key, so it is pressed with Shift.
        self.assertEqual(presses, [CONTROL_L, SHIFT_L, ord("°"), SHIFT_L, ord("§"), BACKSPACE])


if __name__ == "__main__":
    xsession.main()
