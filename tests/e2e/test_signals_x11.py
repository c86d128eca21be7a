"""The server asked to end by a signal in the middle of a gesture: SIGTERM (how assistant
applications end their child), SIGINT and SIGHUP (a terminal that closes). Each time it stops
after the current event, lets go of every button and key, gives back the key codes it
borrowed, and exits 0; a second signal close behind the first (Ctrl-C reaches the whole process
group, then the client sends its SIGTERM) lets that teardown finish. A signal ends a wait on an
X server another client has grabbed at once. Started with its standard output and error closed,
it still keeps its replies out of the X connection."""

import fcntl
import json
import os
import select
import signal
import struct
import subprocess
import termios
import time
import unittest

import xsession
from xsession import McpServer, Probe, XServer, loan_records

ANY_BUTTON = 0x1F00
MODIFIERS = 0x00FF


def request_line(i, name, arguments):
    return json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                       "params": {"name": name, "arguments": arguments}}).encode() + b"\n"


# Distinct syllables, each one a new borrowed key code: about 3 ms apiece on Xvfb.
SYLLABLES = "".join(chr(0xAC00 + 7 * i) for i in range(1500))

# Each gesture runs for much longer than the 120 ms after which the signal comes.
GESTURES = {
    "drag": request_line(1, "drag", {"x1": 100, "y1": 100, "x2": 900, "y2": 700}),
    "key": b"[" + b",".join(request_line(i, "key", {"combo": "ctrl+shift+alt+x"}).rstrip()
                            for i in range(3000)) + b"]\n",
    "type": request_line(1, "type", {"text": SYLLABLES}),
}


def answered_in_full(stream):
    """Whether a whole reply line is there to read (a batch streams its elements on one line)."""
    written = b""
    while select.select([stream], [], [], 0)[0]:
        chunk = os.read(stream.fileno(), 1 << 20)
        if not chunk:
            break
        written += chunk
    return written.endswith(b"\n")


def keymap(env):
    return subprocess.run(["xmodmap", "-pke"], env=env, capture_output=True, text=True, check=True).stdout


class SignalCase(unittest.TestCase):
    def setUp(self):
        self.x = XServer("1280x800")
        self.addCleanup(self.x.stop)
        self.probe = Probe(xsession.probe_binary(), self.x, title="signals", geometry="1280x800+0+0",
                           focus=True)
        self.addCleanup(self.probe.stop)
        self.keymap = keymap(self.x.env())

    def assert_nothing_held(self):
        state = self.probe.state()
        self.assertEqual(state["keys_down"], [], state)
        self.assertEqual(state["mask"] & (ANY_BUTTON | MODIFIERS), 0, state)
        self.assertEqual(keymap(self.x.env()), self.keymap, "borrowed key codes were not given back")


class MidGesture(SignalCase):
    def test_each_signal_mid_gesture_leaves_nothing_held_and_exits_0(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for name, request in GESTURES.items():
                with self.subTest(signal=number.name, gesture=name):
                    server = McpServer(xsession.SERVER_BINARY, self.x.env())
                    try:
                        server.proc.stdin.write(request)
                        server.proc.stdin.flush()
                        time.sleep(0.12)
                        self.assertFalse(answered_in_full(server.proc.stdout), "the gesture ended before the signal")
                        started = time.monotonic()
                        server.proc.send_signal(number)
                        self.assertEqual(server.proc.wait(timeout=10), 0)
                        # Generous for a loaded machine; without the orderly stop it never exits 0.
                        self.assertLess(time.monotonic() - started, 5.0)
                    finally:
                        server.stop()
                    self.probe.drain(0.1)
                    self.assert_nothing_held()


def send_two(proc, first, second, gap):
    """`first`, then `second` `gap` seconds later; with no gap, both arrive together once the
    process runs again."""
    if gap is None:
        proc.send_signal(signal.SIGSTOP)
        proc.send_signal(first)
        proc.send_signal(second)
        proc.send_signal(signal.SIGCONT)
        return
    proc.send_signal(first)
    time.sleep(gap)  # the gap between the two signals, not a wait for anything
    proc.send_signal(second)


class SecondSignal(SignalCase):
    def test_a_second_signal_close_behind_the_first_lets_the_teardown_give_everything_back(self):
        # Ctrl-C in a terminal: SIGINT to the process group, then the client's SIGTERM.
        for gap in (None, 0.001, 0.005):
            with self.subTest(gap=gap):
                server = McpServer(xsession.SERVER_BINARY, self.x.env())
                try:
                    server.proc.stdin.write(GESTURES["type"])
                    server.proc.stdin.flush()
                    self.probe.wait_for(lambda e: e["type"] == "key_press" and e["text"] == SYLLABLES[40], 20)
                    self.assertNotEqual(keymap(self.x.env()), self.keymap, "no key code borrowed yet")
                    self.assertEqual(len(loan_records(self.x.env())), 1)
                    send_two(server.proc, signal.SIGINT, signal.SIGTERM, gap)
                    # Cut short, it would end with 128 + the signal and leave the loans behind.
                    self.assertEqual(server.proc.wait(timeout=10), 0)
                finally:
                    server.stop()
                self.probe.drain(0.1)
                self.assert_nothing_held()
                self.assertEqual(loan_records(self.x.env()), set())


def unread_bytes(stream):
    """How many bytes written to a pipe its reader has not taken yet."""
    return struct.unpack("i", fcntl.ioctl(stream.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]


class StopDuringAServerGrab(SignalCase):
    """Another client holds a server grab while a request waits for the X server's answer: the
    stop ends the wait, where the wait would otherwise run out its 3 s limit."""

    def test_a_stop_ends_the_wait_and_the_process_exits_while_the_grab_holds(self):
        stopping = "the server is stopping"
        cases = [
            # (name, calls before the grab, the call that waits, its reply text)
            ("capture", [("list_windows", {})], ("screenshot", {}), "cannot list displays: " + stopping),
            ("connecting", [], ("screenshot", {}), "cannot list displays: " + stopping),
            ("input", [("type", {"text": "a"})], ("type", {"text": "bc"}),
             f"simulating input failed: ({stopping})"),
        ]
        for name, before, (tool, arguments), expected in cases:
            with self.subTest(name):
                server = McpServer(xsession.SERVER_BINARY, self.x.env())
                try:
                    for earlier, earlier_arguments in before:
                        server.text(earlier, **earlier_arguments)
                    self.probe.grab()
                    try:
                        server.proc.stdin.write(request_line(9, tool, arguments))
                        server.proc.stdin.flush()
                        # Once the line is read, the request is answered, however the stop finds it.
                        while unread_bytes(server.proc.stdin) > 0:
                            time.sleep(0.005)
                        server.proc.send_signal(signal.SIGTERM)
                        # Still under the grab: the answer says the stop ended the wait, not the limit.
                        reply = json.loads(server.proc.stdout.readline())
                        self.assertEqual(reply["result"]["content"][0]["text"], expected)
                        self.assertEqual(server.proc.wait(timeout=10), 0)
                    finally:
                        self.probe.ungrab()
                finally:
                    server.stop()
                self.probe.drain(0.1)
                self.assert_nothing_held()


class ClosedStandardStreams(SignalCase):
    def test_closed_output_and_error_are_not_taken_by_the_x_connection(self):
        def close_output():
            os.close(1)
            os.close(2)

        calls = b"".join(request_line(i, name, arguments) for i, (name, arguments) in enumerate([
            ("screenshot", {}), ("list_windows", {}), ("click", {"x": 50, "y": 50}),
            ("type", {"text": "abc"}), ("screenshot", {})]))
        server = subprocess.Popen([xsession.SERVER_BINARY], env=self.x.env(), stdin=subprocess.PIPE,
                                  preexec_fn=close_output)
        self.addCleanup(server.kill)
        server.stdin.write(calls)
        server.stdin.close()
        # With the replies written into the X stream, the second call would wait forever.
        self.assertEqual(server.wait(timeout=20), 0)
        self.assertEqual([e["text"] for e in self.probe.drain(0.2) if e["type"] == "key_press"],
                         ["a", "b", "c"])
        self.assert_nothing_held()


class TeardownWait(SignalCase):
    def test_thousands_of_events_then_end_of_input_exit_at_once(self):
        server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(server.stop)
        batch = b"[" + b",".join(request_line(i, "key", {"combo": "a+b+c+d+e+f+g+h"}).rstrip()
                                 for i in range(400)) + b"]\n"
        server.proc.stdin.write(batch)
        server.proc.stdin.flush()
        self.assertTrue(server.proc.stdout.readline().startswith(b'[{"id":0'))
        started = time.monotonic()
        self.assertEqual(server.finish(), 0)
        # 0.5 s at most of settle time (20 ms for each of these 6,400 events would be 128 s),
        # with room for a loaded machine.
        self.assertLess(time.monotonic() - started, 3.0)


if __name__ == "__main__":
    xsession.main()
