"""The Windows build's protocol under Wine: the shared transcript byte for byte (apart from the
replies that describe the desktop), `initialize` and `tools/list` exactly as the Linux build
writes them, and lines that end in a line feed alone.

    test_wine_protocol.py zelvan-desktop.exe [linux-zelvan-desktop]
    test_wine_protocol.py --native zelvan-desktop.exe    (on Windows itself, without Wine)
"""

import os
import subprocess
import sys
import unittest
from pathlib import Path

import winesession
import xsession

TRANSCRIPT = Path(__file__).resolve().parents[1] / "data" / "protocol.transcript"
REFERENCE = None
NATIVE = False
# Tool calls whose replies come from the desktop: the transcript's are the fake desktop's.
DESKTOP_REQUESTS = {
    '{"id":7,"method":"tools/call","params":{"name":"permissions","arguments":null}}',
    '{"id":9,"method":"tools/call","params":{"name":"move","arguments":{"x":1,"y":2}}}',
    '{"id":9,"method":"tools/call","params":{"name":"list_windows","arguments":"x"}}',
}
SESSION_LINES = [
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",'
    '"capabilities":{},"clientInfo":{"name":"wine-e2e","version":"1"}}}',
    '{"jsonrpc":"2.0","method":"notifications/initialized"}',
    '{"jsonrpc":"2.0","id":2,"method":"tools/list"}',
    '{"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"cursor":"x"}}',
    '{"jsonrpc":"2.0","id":4,"method":"ping"}',
]


def load_transcript():
    """(input bytes, [(request, expected reply)])"""
    lines, expected, last = [], [], ""
    for line in TRANSCRIPT.read_text(encoding="utf-8").splitlines():
        if line.startswith("> ") or line == ">":
            last = line[2:]
            lines.append(last)
        elif line.startswith("< "):
            expected.append((last, line[2:]))
    return ("\n".join(lines) + "\n").encode(), expected


def serve(argv, env, data):
    done = subprocess.run(argv, env=env, input=data, capture_output=True, timeout=120)
    return done.returncode, done.stdout


class Protocol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if NATIVE:
            cls.env, cls.exe = dict(os.environ), [xsession.SERVER_BINARY]
            return
        session = winesession.WineSession()
        cls.addClassCleanup(session.stop)
        cls.env, cls.exe = session.env(), ["wine", xsession.SERVER_BINARY]

    def test_the_transcript_gets_its_replies_byte_for_byte(self):
        data, expected = load_transcript()
        status, out = serve(self.exe, self.env, data)
        self.assertEqual(status, 0)
        self.assertNotIn(b"\r", out)
        replies = out.decode("utf-8").split("\n")
        self.assertEqual(replies[-1], "")
        replies = replies[:-1]
        self.assertEqual(len(replies), len(expected))
        for reply, (request, wanted) in zip(replies, expected):
            if request in DESKTOP_REQUESTS:
                continue
            self.assertEqual(reply, wanted, f"reply to {request}")

    def test_initialize_and_tools_list_match_the_linux_build(self):
        if not REFERENCE:
            self.skipTest("no Linux build named")
        data = ("\n".join(SESSION_LINES) + "\n").encode()
        status, windows = serve(self.exe, self.env, data)
        self.assertEqual(status, 0)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        linux_status, linux = serve([REFERENCE], env, data)
        self.assertEqual(linux_status, 0)
        self.assertEqual(windows.count(b"\n"), 4)
        self.assertEqual(windows, linux)

    def test_version_and_help_lines_end_in_a_line_feed(self):
        for flag in ("--version", "--help"):
            status, out = serve(self.exe + [flag], self.env, b"")
            self.assertEqual(status, 0)
            self.assertTrue(out.startswith(b"zelvan-desktop "), out)
            self.assertTrue(out.endswith(b"\n") and b"\r" not in out, out)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--native":
        NATIVE = sys.argv.pop(1) == "--native"
    if len(sys.argv) < 2:
        sys.exit("usage: test_wine_protocol.py zelvan-desktop.exe [linux-zelvan-desktop]")
    xsession.SERVER_BINARY = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        REFERENCE = sys.argv.pop(1)
    unittest.main(verbosity=2)
