"""The project's input-method engine on a headless GNOME Shell: ImeEngineClient (through the
gnome-ime-driver) commits Korean, emoji, accented and CJK text byte for byte into a GTK 4
entry and into foot, and the user's IBus engine is back after each commit, after the server's
side is killed while IBus is switched, and at the next start after the engine itself is killed
while switched. Prints the Hangul typing speed it measures."""

import os
import signal
import statistics
import sys
import time
from pathlib import Path

import gnome_setup
import wsession
import xsession

TEXTS = ("안녕하세요 café 😀", "Ünïcödé ✓ 中文")
OUR_PREFIX = "zelvan-desktop-"

# The server's side of the engine held at a switch: starts the engine, sends "switch", says
# "switched PID" with the engine's pid, then waits until killed.
HOLDER = """
import subprocess, sys
engine = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
assert engine.stdout.readline() == "ready\\n"
engine.stdin.write("switch\\n")
engine.stdin.flush()
print(engine.stdout.readline().strip(), engine.pid, flush=True)
sys.stdin.read()
"""


class GnomeImeTest(gnome_setup.SetUpSessionTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        build = Path(xsession.SERVER_BINARY).resolve().parent
        cls.engine = cls.session.reachable(str(build / "zelvan-desktop-ibus-engine"))
        cls.driver = cls.session.reachable(str(build / "gnome-ime-driver"))
        cls.holder = cls.session.runtime.root / "bin" / "holder.py"
        cls.holder.write_text(HOLDER)

    def setUp(self):
        self.session.set_ibus_engine(gnome_setup.USER_ENGINE)

    def start_driver(self):
        driver = self.client(gnome_setup.SessionClient(self.session, [self.driver, self.engine], inside=True))
        self.assertEqual(driver.next_line(), "ready")
        return driver

    def commit(self, driver, text):
        driver.proc.stdin.write(text + "\n")
        driver.proc.stdin.flush()
        return driver.next_line()

    def assert_user_engine_back(self):
        self.assertEqual(self.session.ibus_engine(), gnome_setup.USER_ENGINE)
        self.assertFalse(self.session.state_file().exists())

    def wait_user_engine_back(self):
        wsession.wait_until(lambda: self.session.ibus_engine() == gnome_setup.USER_ENGINE, 30,
                            "the user's IBus engine to come back")
        wsession.wait_until(lambda: not self.session.state_file().exists(), 30, "the state file to go")

    def focused_entry(self):
        gtk = self.client(gnome_setup.GtkEntry(self.session))
        self.session.window(gtk.title, focused=True)
        return gtk

    def test_text_reaches_a_gtk_entry_byte_exact_and_the_user_engine_comes_back(self):
        gtk = self.focused_entry()
        driver = self.start_driver()
        typed = ""
        for text in TEXTS:
            self.assertEqual(self.commit(driver, text), "ok")
            self.assert_user_engine_back()
            typed += text
            gtk.wait_text(typed)
        self.assertEqual(gtk.text.encode(), "".join(TEXTS).encode())

    def test_text_reaches_foot_byte_exact_and_the_user_engine_comes_back(self):
        foot = self.client(gnome_setup.Foot(self.session))
        self.session.window(foot.title, focused=True)
        driver = self.start_driver()
        typed = b""
        for text in TEXTS:
            self.assertEqual(self.commit(driver, text), "ok")
            self.assert_user_engine_back()
            typed += text.encode()
            foot.wait_for_bytes(typed)

    def test_killed_server_side_while_switched_gives_the_user_engine_back(self):
        self.focused_entry()
        holder = self.client(gnome_setup.SessionClient(self.session, ["python3", str(self.holder), self.engine],
                                                       inside=True))
        reply, _ = holder.next_line().split()
        self.assertEqual(reply, "ok")
        self.assertTrue(self.session.ibus_engine().startswith(OUR_PREFIX))
        self.assertTrue(self.session.state_file().exists())
        os.kill(self.python_of(holder), signal.SIGKILL)
        self.wait_user_engine_back()

    def test_engine_killed_while_switched_is_undone_when_the_next_starts(self):
        self.focused_entry()
        holder = self.client(gnome_setup.SessionClient(self.session, ["python3", str(self.holder), self.engine],
                                                       inside=True))
        reply, _ = holder.next_line().split()
        self.assertEqual(reply, "ok")
        engine = self.host_pid_of_engine(holder)
        os.kill(engine, signal.SIGKILL)
        wsession.wait_until(lambda: not Path(f"/proc/{engine}").exists() or
                            Path(f"/proc/{engine}/stat").read_text().split()[2] == "Z", 30, "the engine to die")
        # The dead engine's switch is still in place: IBus has ours or none, and the state file
        # names the user's.
        self.assertNotEqual(self.session.ibus_engine(), gnome_setup.USER_ENGINE)
        self.assertTrue(self.session.state_file().exists())
        self.start_driver()  # ready only after the engine it starts has given the user's back
        self.assert_user_engine_back()

    def test_hangul_typing_speed(self):
        """Characters per second from the commit until the entry shows them, one commit at a
        time: a commit sent before the client has taken the last one may be dropped by the client
        (text-input-v3 discards a commit whose serial its own newer state has overtaken)."""
        gtk = self.focused_entry()
        driver = self.start_driver()
        syllables = "가나다라마바사아자차카타파하"
        rates = {}
        typed = ""
        for size in (1, len(syllables)):
            per_second = []
            for _ in range(10):
                started = time.monotonic()
                self.assertEqual(self.commit(driver, syllables[:size]), "ok")
                typed += syllables[:size]
                gtk.wait_text(typed)
                per_second.append(size / (time.monotonic() - started))
            rates[size] = statistics.median(per_second)
        self.assert_user_engine_back()
        print(f"\nHangul through the engine into a GTK entry, median of 10 commits: {rates[1]:.0f} characters/s "
              f"one at a time, {rates[len(syllables)]:.0f} characters/s in commits of {len(syllables)}",
              file=sys.stderr)

    def python_of(self, holder):
        """The host pid of the holder's Python (below nsenter and setpriv, above the engine)."""
        for pid in holder.descendants():
            if Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[1:2] == [str(self.holder).encode()]:
                return pid
        raise AssertionError("no holder process")

    def host_pid_of_engine(self, holder):
        for pid in holder.descendants():
            if Path(f"/proc/{pid}/exe").resolve() == Path(self.engine).resolve():
                return pid
        raise AssertionError("no engine process")


if __name__ == "__main__":
    xsession.main()
