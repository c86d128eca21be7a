"""The project's GNOME Shell extension on a headless GNOME Shell, set up with
gnome-session-setup.sh as a user sets it up: the set-up steps, List's fields for a GTK 4
window and foot, Activate moving the keyboard focus (from a minimised window too)."""

import gnome_setup
import xsession

SCREEN = (1280, 720)


class GnomeExtensionTest(gnome_setup.SetUpSessionTest):
    def test_setup_steps_end_within_a_minute_and_again_change_nothing(self):
        keyfile = self.session.runtime.home / ".config" / "glib-2.0" / "settings" / "keyfile"
        installed = self.session.runtime.home / ".local" / "share" / "gnome-shell" / "extensions" / gnome_setup.UUID
        before = (keyfile.read_text(), sorted(p.name for p in installed.iterdir()))
        for step in ("before-shell", "session"):
            again = self.session.setup(step)
            for seconds in (self.session.setup_seconds[step], again):
                self.assertLess(seconds, 60, step)
        self.assertEqual((keyfile.read_text(), sorted(p.name for p in installed.iterdir())), before)
        self.assertEqual(keyfile.read_text().count(gnome_setup.UUID), 1)
        self.assertEqual(before[1], ["extension.js", "metadata.json"])

    def test_version_and_hide_overview(self):
        self.assertEqual(self.session.windows_call("Version", reply="(u)"), [1])
        self.assertEqual(self.session.windows_call("HideOverview"), [])

    def test_list_reports_each_window_and_activate_moves_the_focus(self):
        gtk = self.client(gnome_setup.GtkEntry(self.session, title="zelvan gtk ünïcödé ✓"))
        gtk.wait_active()
        listed_gtk = self.session.window(gtk.title, focused=True)
        foot = self.client(gnome_setup.Foot(self.session, title="zelvan foot 中文"))
        listed_foot = self.session.window(foot.title, focused=True)

        self.assertEqual((listed_gtk["app"], listed_gtk["pid"], listed_gtk["minimized"]),
                         ("org.zelvan.GtkEntry", gtk.shell_pid, False))
        self.assertEqual((listed_foot["app"], listed_foot["pid"], listed_foot["minimized"]),
                         ("zelvan-foot", foot.shell_pid, False))
        # GTK draws its own frame (its rect is the default size); foot's default is 700x500.
        self.assertEqual((listed_gtk["width"], listed_gtk["height"]), (480, 160))
        self.assertEqual((listed_foot["width"], listed_foot["height"]), (700, 500))
        for w in (listed_gtk, listed_foot):
            self.assertTrue(0 <= w["x"] and w["x"] + w["width"] <= SCREEN[0], w)
            self.assertTrue(0 <= w["y"] and w["y"] + w["height"] <= SCREEN[1], w)
        self.assertNotEqual(listed_gtk["id"], listed_foot["id"])

        def order():
            return [w["title"] for w in self.session.list_windows() if w["title"] in (gtk.title, foot.title)]

        def focused():
            return [w["title"] for w in self.session.list_windows() if w["focused"]]

        # Bottom to top: the window just activated is last, and alone focused.
        self.assertEqual(order(), [gtk.title, foot.title])
        self.assertEqual(focused(), [foot.title])
        self.assertEqual(self.session.windows_call("Activate", [listed_gtk["id"]], "(t)", "(b)"),
                         [True])
        self.session.window(gtk.title, focused=True)
        self.assertEqual(focused(), [gtk.title])
        self.assertEqual(order(), [foot.title, gtk.title])

        # A minimised window comes back and takes the focus.
        gtk.minimize()
        self.session.window(gtk.title, minimized=True, focused=False)
        self.assertEqual(self.session.windows_call("Activate", [listed_gtk["id"]], "(t)", "(b)"),
                         [True])
        self.session.window(gtk.title, minimized=False, focused=True)

        self.assertEqual(self.session.windows_call("Activate", [listed_foot["id"]], "(t)", "(b)"),
                         [True])
        self.session.window(foot.title, focused=True)
        self.assertEqual(focused(), [foot.title])
        # The ids stay while the windows live.
        self.assertEqual({w["title"]: w["id"] for w in self.session.list_windows()},
                         {gtk.title: listed_gtk["id"], foot.title: listed_foot["id"]})

    def test_activate_of_an_unknown_id_is_false(self):
        known = {w["id"] for w in self.session.list_windows()}
        unknown = max(known, default=0) + 1000
        self.assertEqual(self.session.windows_call("Activate", [unknown], "(t)", "(b)"), [False])


if __name__ == "__main__":
    xsession.main()
