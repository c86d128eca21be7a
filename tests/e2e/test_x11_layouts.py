"""Typing on X11 layouts of scripts that X names by legacy keysyms (Russian, Greek): their
letters go through the layout's own keys, so the keyboard map stays as it is; a character the
layout lacks still borrows a keycode, which every client sees as a map change."""

import subprocess
import unittest

import xsession
from xsession import McpServer, Probe, XServer

# Capitals, punctuation at either level and a letter the layout keeps apart (ё, ς).
PHRASES = {
    "ru": "Съешь же ещё этих мягких французских булок, да выпей чаю! Привет, мир.",
    "gr": "Γεια σου κοσμε, ζω ψηφιακα χωρις τονους. ΑΒΓ",
}
UNICODE_KEYSYMS = 0x01000000


def keyboard_map(server):
    return subprocess.run(["xmodmap", "-pke"], env=server.env(), capture_output=True, text=True,
                          check=True).stdout


class Layouts(unittest.TestCase):
    def start(self, layout):
        # Without -noreset Xvfb goes back to its own keyboard once setxkbmap, its only client,
        # has left.
        self.x = XServer("1280x800", extra=["-noreset"])
        self.addCleanup(self.x.stop)
        subprocess.run(["setxkbmap", "-display", self.x.display, layout], check=True)
        # Started after the layout change, the probe sees only the map changes typing makes.
        self.probe = Probe(xsession.probe_binary(), self.x, title=f"{layout} probe", geometry="1280x800+0+0",
                           focus=True)
        self.addCleanup(self.probe.stop)
        self.server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(self.server.stop)
        # The first XTEST key moves the core keyboard over to the XTEST device, which clients
        # see as a change of the whole map, to the same keys: a space takes that change first.
        _, changes = self.type_and_read(" ")
        self.assertEqual({c["request"] for c in changes} - {0, 1}, set())

    def type_and_read(self, text):
        """The key presses and map changes the probe saw while `text` was typed, once all of it
        has arrived: a map change for a key comes before the key."""
        self.assertEqual(self.server.text("type", text=text), f"typed {len(text)} characters")
        presses, changes, arrived = [], [], ""
        while arrived != text:
            self.assertTrue(text.startswith(arrived), arrived)
            event = self.probe.wait_for(lambda e: e["type"] in ("key_press", "mapping"))
            if event["type"] == "mapping":
                changes.append(event)
            elif event["text"]:
                presses.append(event)
                arrived += event["text"]
        return presses, changes

    def test_the_layouts_letters_change_no_keyboard_map(self):
        for layout, phrase in PHRASES.items():
            with self.subTest(layout=layout):
                self.start(layout)
                before = keyboard_map(self.x)
                presses, changes = self.type_and_read(phrase)
                self.assertEqual(changes, [])
                self.assertEqual(keyboard_map(self.x), before)
                # Each letter came as the legacy keysym the layout has on its key.
                letters = [e for e in presses if not e["text"].isascii()]
                self.assertTrue(letters)
                self.assertEqual([e for e in letters if e["keysym"] >= UNICODE_KEYSYMS], [])

                # The probe does report map changes: one for a character neither layout has.
                presses, changes = self.type_and_read("가")
                self.assertEqual([(c["request"], c["count"]) for c in changes], [(1, 1)])
                self.assertEqual(presses[0]["keysym"], UNICODE_KEYSYMS + ord("가"))


if __name__ == "__main__":
    xsession.main()
