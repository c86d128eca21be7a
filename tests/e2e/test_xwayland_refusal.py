"""The X11 back end inside a Wayland session whose compositor has none of the wlroots
protocols, neither GNOME's nor KDE's (weston): through Xwayland it would see and drive only
X windows, so every tool refuses with a text that names the situation, and the permissions
report says so. An X display of its own still works beside such a compositor."""

import json
import os
import unittest

import wsession
import xsession
from xsession import McpServer, XServer

# What works instead, in the default build, which has the GNOME and KDE back ends.
NOT_YET = ("An X11 session works, and so do GNOME on Wayland (mutter's remote-desktop and screen-cast services), "
           "KDE Plasma on Wayland (KWin on the session bus), and Wayland compositors with the wlroots protocols "
           "(sway, Hyprland, river, Wayfire, labwc)")


class XwaylandRefusal(unittest.TestCase):
    def setUp(self):
        self.weston = wsession.Weston()
        self.addCleanup(self.weston.stop)
        # Xwayland as a client of weston: its RandR output is XWAYLAND0.
        self.xwayland = XServer(program="Xwayland", env=dict(os.environ, **self.weston.env_vars()))
        self.addCleanup(self.xwayland.stop)

    def server(self, env):
        server = McpServer(xsession.SERVER_BINARY, env)
        self.addCleanup(server.stop)
        return server

    def assert_refuses(self, server, why):
        self.assertEqual(server.error("screenshot"), "cannot list displays: " + why)
        self.assertEqual(server.error("list_windows"), "cannot list windows: " + why)
        self.assertEqual(server.error("focus_window", title="anything"), "cannot list windows: " + why)
        # Positions are mapped through the display list first.
        self.assertEqual(server.error("click", x=10, y=10), "cannot list displays: " + why)
        self.assertEqual(server.error("type", text="lost"), f"simulating input failed: ({why})")
        self.assertEqual(server.error("key", combo="ctrl+c"), f"simulating input failed: ({why})")
        report = json.loads(server.text("permissions"))
        self.assertEqual((report["screen_recording"], report["accessibility"], report["guide"]),
                         (False, False, [why, why]))
        self.assertEqual(server.finish(), 0)

    def test_xwayland_beside_a_compositor_without_the_protocols(self):
        env = dict(os.environ, DISPLAY=self.xwayland.display, **self.weston.env_vars())
        self.assert_refuses(self.server(env), (
            f"X display {self.xwayland.display} is Xwayland inside a Wayland session (Wayland display "
            f"{self.weston.display}) whose compositor offers none of the wlroots protocols, and through "
            f"Xwayland this server would see and drive only X windows. " + NOT_YET))

    def test_xwayland_without_the_sessions_wayland_display(self):
        env = dict(os.environ, DISPLAY=self.xwayland.display)
        env.pop("WAYLAND_DISPLAY", None)
        self.assert_refuses(self.server(env), (
            f"X display {self.xwayland.display} is Xwayland inside a Wayland session, and through it this "
            f"server would see and drive only X windows. Give the server the session's WAYLAND_DISPLAY (and "
            f"SWAYSOCK under sway) in its environment. " + NOT_YET))

    def test_xwayland_with_a_wayland_display_the_server_cannot_reach(self):
        # The client passed WAYLAND_DISPLAY but not XDG_RUNTIME_DIR, where the socket is.
        env = dict(os.environ, DISPLAY=self.xwayland.display, WAYLAND_DISPLAY=self.weston.display)
        env.pop("XDG_RUNTIME_DIR", None)
        self.assert_refuses(self.server(env), (
            f"X display {self.xwayland.display} is Xwayland inside a Wayland session, and through it this "
            f"server would see and drive only X windows; the session's compositor could not be reached "
            f"(cannot connect to Wayland display {self.weston.display} (XDG_RUNTIME_DIR is not set)). " + NOT_YET))

    def test_no_x_display_at_all(self):
        env = dict(os.environ, **self.weston.env_vars())
        env.pop("DISPLAY", None)
        self.assert_refuses(self.server(env), (
            f"the compositor of Wayland display {self.weston.display} offers none of the wlroots protocols "
            f"this server needs. " + NOT_YET))

    def test_an_x_server_of_its_own_works_beside_such_a_compositor(self):
        with XServer("800x600") as x:
            server = self.server(dict(os.environ, DISPLAY=x.display, **self.weston.env_vars()))
            self.assertIn('"width":800', server.text("screenshot"))
            # No window to receive them: the keys are sent, not typed.
            self.assertEqual(server.text("type", text="ok"),
                             "sent 2 characters, but no window is known to have keyboard focus to receive them")
            self.assertEqual(server.text("list_windows"), '{"windows":[]}')
            self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
