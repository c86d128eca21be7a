"""Random kills: a server starts, gets a random mix of gestures (drags, clicks, scrolls, key
combinations, typed text in Latin and Hangul, screenshots) and is sent SIGTERM, SIGINT or
SIGHUP at a random moment. Every round it exits 0 within a moment, and nothing stays pressed:
no key, no button, no modifier, no borrowed key code. The test command runs a fifth of the
rounds; ZELVAN_SOAK=long runs them all."""

import json
import os
import random
import signal
import subprocess
import sys
import time
import unittest

import xsession
from xsession import McpServer, Probe, XServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import soak  # noqa: E402

ANY_BUTTON = 0x1F00
MODIFIERS = 0x00FF
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)


def gesture(rng, i):
    x, y = rng.randrange(1280), rng.randrange(800)
    name, arguments = rng.choice([
        ("drag", {"x1": x, "y1": y, "x2": rng.randrange(1280), "y2": rng.randrange(800)}),
        ("click", {"x": x, "y": y, "button": rng.choice(["left", "right", "middle"])}),
        ("double_click", {"x": x, "y": y}),
        ("scroll", {"x": x, "y": y, "dy": rng.randint(-5, 5), "dx": rng.randint(-3, 3)}),
        ("key", {"combo": rng.choice(["ctrl+shift+alt+x", "shift", "cmd+a", "ctrl+alt", "f5", "shift+é"])}),
        ("type", {"text": rng.choice(["hello, world\n", "café déjà vu", "한국어 입력 시험 " * 8, "\tTab\n"])}),
        ("screenshot", {}),
    ])
    return json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                       "params": {"name": name, "arguments": arguments}}).encode() + b"\n"


def keymap(env):
    return subprocess.run(["xmodmap", "-pke"], env=env, capture_output=True, text=True, check=True).stdout


class KillSoak(unittest.TestCase):
    def test_random_signals_at_random_moments_leave_nothing_held(self):
        # The sanitizer build starts and runs several times slower; fewer rounds show the same.
        rounds = 50 if soak.sanitized(xsession.SERVER_BINARY) else 200
        if not soak.long_form():
            rounds //= 5
        rng = random.Random(20261231)
        with XServer("1280x800") as x, Probe(xsession.probe_binary(), x, title="kills",
                                             geometry="1280x800+0+0", focus=True) as probe:
            before = keymap(x.env())
            for round_number in range(rounds):
                number = rng.choice(SIGNALS)
                delay = rng.uniform(0, 0.3)
                with self.subTest(round=round_number, signal=number.name, delay=round(delay, 3)):
                    server = McpServer(xsession.SERVER_BINARY, x.env())
                    try:
                        server.proc.stdin.write(b"".join(gesture(rng, i) for i in range(rng.randint(1, 5))))
                        server.proc.stdin.flush()
                        time.sleep(delay)
                        server.proc.send_signal(number)
                        self.assertEqual(server.proc.wait(timeout=5), 0)
                    finally:
                        server.stop()
                    probe.drain(0.05)
                    state = probe.state()
                    self.assertEqual(state["keys_down"], [], state)
                    self.assertEqual(state["mask"] & (ANY_BUTTON | MODIFIERS), 0, state)
                    self.assertEqual(keymap(x.env()), before, "borrowed key codes were not given back")


if __name__ == "__main__":
    xsession.main()
