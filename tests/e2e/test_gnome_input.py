"""The pointer and keyboard scenarios of test_input_tools.py on a headless GNOME Shell, with
ASCII text in the probe and in foot and the refusal of text beyond the keymap."""

import unittest

import wsession
import xsession
from input_adapters import Gnome, typed_text
from test_input_tools import InputTools


class InputToolsOnGnome(InputTools, unittest.TestCase):
    backend = Gnome()

    def test_type_unicode_text(self):
        # Characters on the layout go as keys; a line with any other character goes whole
        # through the input-method engine, which IBus answers only for its own user: this
        # server runs as another, so nothing of the line is typed, and the reply says why.
        self.assertEqual(self.server.text("type", text="Hello, GNOME!\n"), "sent 14 characters, but no window is "
                         "known to have keyboard focus to receive them")
        self.assertEqual(typed_text(self.probe.received()), "Hello, GNOME!\n")
        self.assertEqual(self.server.error("type", text="ab é"), "simulating input failed: (cannot type U+00E9 "
                         "(\"é\"): no key of the current keyboard layout types it, and the input-method engine of "
                         "zelvan-desktop could not commit it: IBus is not running in this session (no ibus-daemon "
                         "answers): text beyond the keyboard layout needs it)")
        self.assertEqual(typed_text(self.probe.received()), "")
        self.assert_nothing_held()

    def test_ascii_text_arrives_byte_exact_in_foot(self):
        text = "echo 'zelvan' | tr a-z A-Z; exit 0\n"
        foot = wsession.Foot(self.session)
        self.addCleanup(foot.stop)
        # foot takes the focus from the probe once it maps its window.
        self.probe.raw.wait_for(lambda e: e["type"] == "focus_out", 30)
        self.server.text("type", text=text)
        self.assertEqual(foot.wait_for_text(text.encode()), text.encode())


if __name__ == "__main__":
    xsession.main()
