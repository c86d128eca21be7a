"""A compositor that takes no new client, or takes one and never answers: every call fails with
a text naming the display instead of hanging, and the server goes on serving. The compositor
is a socket of the test's own."""

import os
import shutil
import socket
import tempfile
import threading
import unittest
from pathlib import Path

import xsession
from xsession import McpServer

NAME = "wayland-unanswered"
NO_ANSWER = f"cannot list displays: the compositor of Wayland display {NAME} did not answer within 5000 ms"
# A guard against a hang, not a measure: the slowest right answer takes the 5 s limit.
GUARD = 30


class GuardedServer(McpServer):
    """The server under test, killed when a reply takes longer than GUARD: a server that hangs
    fails the test instead of stalling it."""

    def request(self, method, params=None):
        watchdog = threading.Timer(GUARD, self.proc.kill)
        watchdog.start()
        try:
            return super().request(method, params)
        finally:
            watchdog.cancel()


class UnansweringCompositor(unittest.TestCase):
    def setUp(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="zelvan-unanswered-"))
        self.addCleanup(shutil.rmtree, self.runtime, ignore_errors=True)
        self.path = str(self.runtime / NAME)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(self.listener.close)
        self.listener.bind(self.path)

    def start_server(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": str(self.runtime),
               "WAYLAND_DISPLAY": NAME, "LANG": "C.UTF-8"}
        server = GuardedServer(xsession.SERVER_BINARY, env)
        self.addCleanup(server.stop)
        return server

    def test_a_compositor_that_stopped_with_its_queue_full(self):
        # A stopped compositor accepts no client, and each client that gave up still holds its
        # place in the queue: once the queue is full, a new client's connect waits.
        self.listener.listen(0)
        queued = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(queued.close)
        queued.connect(self.path)

        server = self.start_server()
        self.assertEqual(server.error("screenshot"), NO_ANSWER)
        # The connect still pending is waited on again, not given up for another.
        self.assertEqual(server.error("screenshot"), NO_ANSWER)
        self.assertIn("screenshot", [t["name"] for t in server.request("tools/list")["result"]["tools"]])

        # The compositor takes its clients again: the pending connect goes through, and the
        # compositor, gone for good this time, closes it.
        self.listener.settimeout(GUARD)
        self.listener.accept()[0].close()
        self.listener.accept()[0].close()
        lost = next(text for text in (server.error("screenshot") for _ in range(GUARD * 10)) if text != NO_ANSWER)
        self.assertEqual(lost, f"cannot list displays: lost the connection to Wayland display {NAME}")
        self.listener.close()
        os.unlink(self.path)
        self.assertEqual(server.error("screenshot"), f"cannot list displays: cannot connect to Wayland display {NAME}")
        self.assertEqual(server.finish(), 0)

    def test_a_compositor_that_takes_the_connection_and_never_answers(self):
        self.listener.listen(16)
        server = self.start_server()
        self.assertEqual(server.error("screenshot"), NO_ANSWER)
        self.assertEqual(server.error("list_windows"), NO_ANSWER.replace("cannot list displays", "cannot list windows"))
        self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
