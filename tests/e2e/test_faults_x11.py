"""Faults around a real X session: the client ends its input while a gesture runs, stops
reading in the middle of large screenshot replies, or the X server dies during a drag. Each
time the replies already promised arrive whole, nothing stays pressed, and the server ends
with status 0 (or goes on serving when only the X server went away)."""

import json
import os
import signal
import sys
import unittest

import xsession
from xsession import McpServer, Probe, XServer

ANY_BUTTON = 0x1F00
MODIFIERS = 0x00FF


def request_line(i, name, arguments):
    return json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                       "params": {"name": name, "arguments": arguments}}).encode() + b"\n"


class FaultCase(unittest.TestCase):
    def start(self, display_number=None):
        self.x = XServer("1280x800", display_number=display_number)
        self.addCleanup(self.x.stop)
        self.probe = Probe(xsession.probe_binary(), self.x, title="faults", geometry="1280x800+0+0",
                           pattern=True, focus=True)
        self.addCleanup(self.probe.stop)

    def assert_nothing_held(self):
        state = self.probe.state()
        self.assertEqual(state["keys_down"], [], state)
        self.assertEqual(state["mask"] & (ANY_BUTTON | MODIFIERS), 0, state)

    def events(self, *types):
        return self.probe.received(*types)


class InputEndsDuringGestures(FaultCase):
    def test_end_of_input_right_after_a_drag_and_a_held_modifier(self):
        self.start()
        server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(server.stop)
        self.probe.received()
        # The requests and the end of input reach the server at once: it is still dragging
        # when its input ends, and must finish each gesture, answer it and release everything.
        server.proc.stdin.write(request_line(10, "drag", {"x1": 100, "y1": 100, "x2": 500, "y2": 400}) +
                                request_line(11, "key", {"combo": "ctrl+shift"}) +
                                request_line(12, "drag", {"x1": 500, "y1": 400, "x2": 50, "y2": 60}))
        server.proc.stdin.close()
        replies = [json.loads(line) for line in server.proc.stdout.read().splitlines()]
        self.assertEqual(server.proc.wait(timeout=10), 0)
        self.assertEqual([r["id"] for r in replies], [10, 11, 12])
        self.assertEqual([r["result"]["content"][0]["text"] for r in replies],
                         ["dragged from screen (100, 100) to (500, 400)", "pressed ctrl+shift",
                          "dragged from screen (500, 400) to (50, 60)"])
        buttons = self.events("button_press", "button_release")
        self.assertEqual([(e["type"], e["root_x"], e["root_y"]) for e in buttons],
                         [("button_press", 100, 100), ("button_release", 500, 400),
                          ("button_press", 500, 400), ("button_release", 50, 60)])
        self.assert_nothing_held()


class ClientStopsReading(FaultCase):
    def test_closing_the_output_during_screenshot_replies_ends_the_server_before_the_next_request(self):
        self.start()
        server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(server.stop)
        self.probe.received()
        # Forty screenshots of the pattern (about 8 kB each) in one batch make one reply line
        # several times larger than a pipe holds; the drag queued behind it must never run
        # once the reply cannot be written.
        batch = b"[" + b",".join(request_line(20 + i, "screenshot", {}).rstrip() for i in range(40)) + b"]\n"
        server.proc.stdin.write(batch + request_line(30, "drag", {"x1": 10, "y1": 10, "x2": 300, "y2": 300}))
        server.proc.stdin.flush()
        head = server.proc.stdout.read(65536)
        self.assertTrue(head.startswith(b'[{"id":20,"jsonrpc":"2.0","result":{"content":[{"data":"iVBOR'), head[:80])
        server.proc.stdout.close()
        self.assertEqual(server.proc.wait(timeout=30), 0)
        self.assertEqual(self.events("button_press"), [])
        self.assert_nothing_held()


class XServerDies(FaultCase):
    def kill_during_a_drag(self, server, attempt):
        """The drag's reply when the X server was killed once the drag had pressed its button,
        or None when the drag was done before the kill took effect."""
        self.probe.received()
        server.proc.stdin.write(request_line(40 + attempt, "drag", {"x1": 100, "y1": 100, "x2": 900, "y2": 700}))
        server.proc.stdin.flush()
        # The press is the drag's first event; its moves and release follow over about 260 ms.
        self.probe.wait_for(lambda e: e["type"] == "button_press", 10)
        os.kill(self.x.pid, signal.SIGKILL)
        self.x.proc.wait()
        reply = json.loads(server.proc.stdout.readline())
        self.assertEqual(reply["id"], 40 + attempt)
        result = reply["result"]
        if not result.get("isError") and result["content"][0]["text"].startswith("dragged from"):
            return None
        return result

    def test_killed_during_a_drag_then_restarted(self):
        # The same display number after the restart, which no other server may take meanwhile.
        number = xsession.reserve_display_number()
        gone = [f"simulating input failed: (lost the connection to X display :{number})",
                f"simulating input failed: (cannot connect to X display :{number})"]
        self.start(display_number=number)
        server = McpServer(xsession.SERVER_BINARY, self.x.env())
        self.addCleanup(server.stop)
        self.assertIn('"width":1280', server.text("screenshot"))
        # A machine too loaded to kill within the drag lets it finish: that truthful "dragged"
        # is not the case under test, so the kill is tried again on a new X server.
        for attempt in range(5):
            result = self.kill_during_a_drag(server, attempt)
            if result is not None:
                break
            print(f"drag {attempt} ended before the kill; trying again", file=sys.stderr)
            self.start(display_number=number)
        else:
            self.fail("every drag ended before the X server was killed")
        # The failure is the drag's own, reported as a failed tool result naming the display.
        self.assertTrue(result.get("isError"), result)
        self.assertIn(result["content"][0]["text"], gone)
        self.assertIn(server.error("move", x=1, y=1), gone)

        # A new X server on the same display: the server reconnects and leaves nothing held.
        self.start(display_number=number)
        self.assertIn('"width":1280', server.text("screenshot"))
        self.probe.received()
        self.assertEqual(server.text("drag", x1=200, y1=200, x2=250, y2=260),
                         "dragged from screen (200, 200) to (250, 260)")
        self.assertEqual(server.text("key", combo="shift+a"), "pressed shift+a")
        self.assertEqual(server.finish(), 0)
        self.assert_nothing_held()


if __name__ == "__main__":
    xsession.main()
