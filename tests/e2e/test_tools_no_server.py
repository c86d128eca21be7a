"""The server while no X server is reachable, when one starts, and when it is replaced."""

import os
import unittest

import xsession
from xsession import McpServer, XServer


# These servers have no window: the keys reach the bare root, and the reply says so.
SENT = "sent {} characters, but no window is known to have keyboard focus to receive them"


class NoXServer(unittest.TestCase):
    def test_tools_fail_clearly_the_server_keeps_serving_and_recovers(self):
        number = xsession.reserve_display_number()
        cannot = f"cannot connect to X display :{number}"
        server = McpServer(xsession.SERVER_BINARY, dict(os.environ, DISPLAY=f":{number}"))
        self.addCleanup(server.stop)
        with XServer("800x600", display_number=number):
            self.assertIn('"width":800', server.text("screenshot"))

        # The server just went away: the first call may still see the broken connection.
        self.assertIn(server.error("screenshot"),
                      [f"cannot list displays: lost the connection to X display :{number}",
                       "cannot list displays: " + cannot])
        self.assertEqual(server.error("screenshot"), "cannot list displays: " + cannot)
        self.assertEqual(server.error("list_windows"), "cannot list windows: " + cannot)
        # The screenshot taken while the server ran still maps positions; the input fails.
        no_input = f"simulating input failed: (no connection could be established: {cannot})"
        self.assertEqual(server.error("click", x=10, y=10), no_input)
        self.assertEqual(server.error("type", text="a"), no_input)
        self.assertIn('"os":"linux"', server.text("permissions"))

        with XServer("1024x768", display_number=number):
            self.assertIn('"width":1024', server.text("screenshot"))
            self.assertEqual(server.text("type", text="ok"), SENT.format(2))
            self.assertEqual(server.text("list_windows"), '{"windows":[]}')

        # The input connection exists now; its failures name the display that went away.
        server.error("type", text="a")
        self.assertEqual(server.error("type", text="a"), f"simulating input failed: ({cannot})")
        self.assertEqual(server.error("key", combo="ctrl+c"), f"simulating input failed: ({cannot})")

        with XServer("640x480", display_number=number):
            self.assertIn('"width":640', server.text("screenshot"))
            self.assertEqual(server.text("type", text="back"), SENT.format(4))

        self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
