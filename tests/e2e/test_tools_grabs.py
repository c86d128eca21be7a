"""Another client holds a server grab: the X server then handles no request of ours. Each
tool answers with an error naming the display and the likely cause within the time limit,
the session goes on, and once the grab ends the tools work again with answers of their own.
One case runs the server itself, with the users' limit; the others run the same parts with a
shorter one (x11-answer-limit-server), which they wait out at each step."""

import base64
import json
import time
import unittest

import xsession
from xsession import McpServer, Probe, XServer, decode_png

USERS_LIMIT = 3  # seconds the server waits for any answer of the X server
SHORT_LIMIT = 1  # the same wait of x11-answer-limit-server, in the other cases
MARGIN = 1.5  # the rest of the call, on a loaded machine


def no_answer(display, limit):
    return f"X display {display} did not answer within {limit} s; another client may be holding a server grab"


class ServerGrab(unittest.TestCase):
    def setUp(self):
        self.x = XServer("1280x800")
        self.addCleanup(self.x.stop)
        # The probe holds the grab; its window has the pattern the screenshot is checked against.
        self.probe = Probe(xsession.probe_binary(), self.x, title="grab probe", geometry="400x300+100+80",
                           pattern=True, focus=True)
        self.addCleanup(self.probe.stop)

    def start_server(self, limit=SHORT_LIMIT):
        """The server itself for the users' limit, otherwise the server with `limit` seconds."""
        if limit == USERS_LIMIT:
            server = McpServer(xsession.SERVER_BINARY, self.x.env())
        else:
            binary = xsession.tool_path(xsession.SERVER_BINARY, "x11-answer-limit-server")
            server = McpServer(binary, self.x.env(), arguments=[str(limit)])
        server.limit = limit
        self.addCleanup(server.stop)
        return server

    def failure_in_time(self, server, name, **arguments):
        """The error text of a call that must fail, and fail within the limit and the margin."""
        started = time.monotonic()
        text = server.error(name, **arguments)
        elapsed = time.monotonic() - started
        self.assertLess(elapsed, server.limit + MARGIN, f"{name} took {elapsed:.2f} s: {text}")
        return text

    def assert_tools_work(self, server):
        """Screenshot, window list and click each give their own, right answer."""
        failed, content = server.call("screenshot")
        self.assertFalse(failed, content)
        width, height, pixel = decode_png(base64.b64decode(content[0]["data"]))
        self.assertEqual((width, height), (1280, 800))
        for square in self.probe.ready["squares"]:
            centre = (100 + square["x"] + square["size"] // 2, 80 + square["y"] + square["size"] // 2)
            rgb = square["rgb"]
            self.assertEqual(pixel(*centre), ((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), square["name"])
        windows = json.loads(server.text("list_windows"))["windows"]
        self.assertIn((self.probe.window, "grab probe"), [(w["id"], w["title"]) for w in windows])
        self.probe.drain(0.1)
        self.assertEqual(server.text("click", x=250, y=230), "clicked left at screen (250, 230)")
        press = self.probe.wait_for(lambda e: e["type"] == "button_press")
        self.assertEqual((press["x"], press["y"]), (150, 150))

    def test_tools_fail_in_time_during_a_grab_and_work_once_it_ends(self):
        server = self.start_server()
        # Connected, windows read, nothing captured yet: the capture's first use of its
        # extension falls inside the grab.
        self.assertIn("grab probe", server.text("list_windows"))
        self.probe.grab()
        silent = no_answer(self.x.display, SHORT_LIMIT)
        self.assertEqual(self.failure_in_time(server, "screenshot"), "cannot list displays: " + silent)
        self.assertEqual(self.failure_in_time(server, "list_windows"), "cannot list windows: " + silent)
        # With no screenshot taken yet, the click first asks for the displays to map its point.
        self.assertEqual(self.failure_in_time(server, "click", x=250, y=230), "cannot list displays: " + silent)
        # Input is opened here, inside the grab, and its failure says so around the same cause.
        typed = self.failure_in_time(server, "type", text="grabbed")
        self.assertTrue(typed.startswith("simulating input failed: (") and typed.endswith(silent + ")"), typed)
        # A long grab: later calls fail alike, and the server still answers what needs no X.
        self.assertEqual(self.failure_in_time(server, "screenshot"), "cannot list displays: " + silent)
        self.assertIn("screenshot", [t["name"] for t in server.request("tools/list")["result"]["tools"]])
        self.assertEqual([e for e in self.probe.drain(0.2) if e["type"].startswith(("button", "key"))], [])

        self.probe.ungrab()
        self.assert_tools_work(server)

    def test_a_grab_beginning_between_calls_costs_each_call_at_most_the_limit(self):
        server = self.start_server(USERS_LIMIT)
        self.assert_tools_work(server)
        self.probe.grab()
        silent = no_answer(self.x.display, USERS_LIMIT)
        # The click maps its point with the screenshot's displays, so its first request is input.
        self.assertEqual(self.failure_in_time(server, "click", x=250, y=230), f"simulating input failed: ({silent})")
        self.assertEqual(self.failure_in_time(server, "list_windows"), "cannot list windows: " + silent)
        self.assertEqual(self.failure_in_time(server, "screenshot"), "cannot list displays: " + silent)
        self.probe.ungrab()
        self.assert_tools_work(server)

    def test_connecting_during_a_grab_fails_in_time_and_succeeds_after_it(self):
        self.probe.grab()
        server = self.start_server()
        silent = no_answer(self.x.display, SHORT_LIMIT)
        # The server accepts the connection but does not answer its setup.
        self.assertEqual(self.failure_in_time(server, "screenshot"), "cannot list displays: " + silent)
        self.assertEqual(self.failure_in_time(server, "list_windows"), "cannot list windows: " + silent)
        # A server whose input ends while its setup is still unanswered exits at once, cleanly.
        leaving = self.start_server()
        self.failure_in_time(leaving, "screenshot")
        started = time.monotonic()
        self.assertEqual(leaving.finish(), 0)
        self.assertLess(time.monotonic() - started, 1.0)
        self.probe.ungrab()
        self.assert_tools_work(server)


if __name__ == "__main__":
    xsession.main()
