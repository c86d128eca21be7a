"""The server types text beyond the keyboard layout on a headless GNOME Shell through the
project's input-method engine: Korean, emoji, accented and CJK text byte for byte in a GTK 4
entry and in foot, line breaks and tabs as keys, and the user's IBus engine back after each
call. The server runs as the session's user inside its PID namespace, as a user's assistant
starts it, since IBus answers only its own user."""

import gnome_setup
import xsession


class ServerTextThroughTheEngine(gnome_setup.SetUpSessionTest):
    def setUp(self):
        self.session.set_ibus_engine(gnome_setup.USER_ENGINE)

    def start_server(self):
        argv = self.session.inside([str(self.session.prefix / "bin" / "zelvan-desktop")])
        server = xsession.McpServer(argv[0], self.session.env(), arguments=argv[1:])
        self.addCleanup(server.stop)
        return server

    def assert_user_engine_back(self):
        self.assertEqual(self.session.ibus_engine(), gnome_setup.USER_ENGINE)
        self.assertFalse(self.session.state_file().exists())

    def test_text_reaches_a_gtk_entry_byte_exact(self):
        gtk = self.client(gnome_setup.GtkEntry(self.session))
        self.session.window(gtk.title, focused=True)
        server = self.start_server()
        typed = ""
        # Keys alone, the engine alone, both in one call, and a text of several commits.
        long_line = "가나다라마바사아자차카타파하" * 5
        for text in ("plain ascii ", "안녕하세요 café 😀", " Ünïcödé ✓ 中文 and more", long_line):
            self.assertEqual(server.text("type", text=text), f"typed {len(text)} characters")
            self.assert_user_engine_back()
            typed += text
            gtk.wait_text(typed)
        self.assertEqual(gtk.text.encode(), typed.encode())
        self.assertEqual(server.finish(), 0)

    def test_lines_and_tabs_go_as_keys_between_engine_text_in_foot(self):
        foot = self.client(gnome_setup.Foot(self.session))
        self.session.window(foot.title, focused=True)
        server = self.start_server()
        text = "안녕 😀\tcafé\nok 中文\n"
        self.assertEqual(server.text("type", text=text), f"typed {len(text)} characters")
        self.assert_user_engine_back()
        # A raw terminal reads the Return key as a carriage return.
        foot.wait_for_bytes(text.replace("\n", "\r").encode())
        self.assertEqual(server.finish(), 0)


if __name__ == "__main__":
    xsession.main()
