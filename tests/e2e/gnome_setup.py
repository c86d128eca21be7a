"""A headless GNOME Shell set up as a user sets theirs up once, for the GNOME tests.

Before the shell starts (gnome_session.GnomeShell's before_shell), the build is installed
into a prefix of the session's own (`cmake --install`) and `gnome-session-setup.sh
before-shell` runs from there as the session's user, as a user runs it before their next
login; `session` then runs in the started shell. Clients of the session run as its uid inside its PID namespace: IBus answers
only its own user, and its clients find it through a pid noted as the namespace numbers it.
"""

import json
import os
import queue
import signal
import subprocess
import threading
import time
import unittest
from pathlib import Path

import gnome_session
import wsession
import xsession

UUID = "zelvan-desktop@zelvan.org"
WINDOWS = ("--dest", "org.gnome.Shell", "--object-path", "/org/zelvan/Desktop/Windows")
# The engine the tests give the session's user: not the shell's first layout, so that a
# restore to a default could not pass for a restore of theirs.
USER_ENGINE = "xkb:us:intl:eng"


class SetUpSession:
    def __init__(self):
        self.setup_seconds = {}
        self.shell = gnome_session.GnomeShell(before_shell=self.install_and_set_up)
        try:
            self.setup_seconds["session"] = self.setup("session")
            # The shell sets IBus's engine for its input source once IBus is ready; a test that
            # gives the user an engine of its own does so after that.
            wsession.wait_until(self.ibus_engine, 60, "the shell to set IBus's engine")
        except BaseException:
            self.stop()
            raise

    def install_and_set_up(self, shell):
        """Before the shell starts: the build installed into a prefix of the session's own, and
        the set-up's first step run from there as the session's user."""
        self.shell = shell
        self.runtime = shell.runtime
        build = Path(xsession.SERVER_BINARY).resolve().parent
        self.prefix = self.runtime.root / "prefix"
        subprocess.run(["cmake", "--install", str(build), "--prefix", str(self.prefix)], check=True,
                       stdout=subprocess.DEVNULL)
        self.setup_seconds["before-shell"] = self.setup("before-shell", inside=False)

    def stop(self):
        # The namespace's first process, killed, takes everything in the namespace with it.
        try:
            os.kill(self.namespace_init(), signal.SIGKILL)
        except (ProcessLookupError, IndexError, FileNotFoundError):
            pass
        self.shell.stop()

    def namespace_init(self):
        return int(Path(f"/proc/{self.shell.proc.pid}/task/{self.shell.proc.pid}/children").read_text().split()[0])

    def env(self):
        return self.shell.client_env()

    def data_dirs(self):
        return f"{self.runtime.root / 'share'}:/usr/local/share:/usr/share"

    def inside(self, argv):
        """`argv` as the session's user inside its PID namespace, where the shell sees its pid."""
        return ["nsenter", f"--target={self.namespace_init()}", "--pid", "--mount", "--",
                *wsession.as_spare_user(argv, self.runtime.uid)]

    def run(self, argv, **kwargs):
        """`argv` as the session's user inside its namespace, in its home, with a client's environment."""
        return subprocess.run(self.inside(argv), env=self.env(), cwd=self.runtime.home,
                              capture_output=True, text=True, **kwargs)

    def setup(self, step, inside=True):
        """Runs the set-up script's `step` as the user (in the session's namespace once it runs);
        how long it took."""
        script = self.prefix / "libexec" / "zelvan-desktop" / "gnome-session-setup.sh"
        started = time.monotonic()
        argv = ["bash", str(script), step]
        done = self.run(argv, timeout=120) if inside else subprocess.run(
            wsession.as_spare_user(argv, self.runtime.uid), env=dict(self.env(), XDG_DATA_DIRS=self.data_dirs()),
            cwd=self.runtime.home, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"gnome-session-setup.sh {step} failed ({done.returncode}): {done.stdout}{done.stderr}")
        return time.monotonic() - started

    def windows_call(self, method, args=(), args_signature="()", reply="()"):
        """A call to the extension over the session bus; the reply unpacked (lists for structs)."""
        done = subprocess.run(["/usr/bin/python3", str(Path(__file__).with_name("gnome_bus_call.py")),
                               self.shell.address, method, args_signature, json.dumps(list(args)), reply],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"{method} failed: {done.stderr}")
        return json.loads(done.stdout)

    def list_windows(self):
        """List() as dictionaries."""
        fields = ("id", "title", "app", "pid", "x", "y", "width", "height", "minimized", "focused")
        return [dict(zip(fields, row)) for row in self.windows_call("List", reply="(a(tssuiiiibb))")[0]]

    def window(self, title, **wanted):
        """The listed window called `title`, once it has every field `wanted` gives."""
        def find():
            for w in self.list_windows():
                if w["title"] == title and all(w[k] == v for k, v in wanted.items()):
                    return w
            return None
        return wsession.wait_until(find, 30, f"window {title!r} with {wanted}")

    def ibus_engine(self):
        done = self.run(["ibus", "engine"])
        return done.stdout.strip() if done.returncode == 0 else ""

    def set_ibus_engine(self, name):
        # The command fails after switching when it cannot run setxkbmap (no X display): what
        # counts is the engine IBus then has.
        self.run(["ibus", "engine", name])
        wsession.wait_until(lambda: self.ibus_engine() == name, 30, f"IBus engine {name}")

    def state_file(self):
        return self.runtime.dir / "zelvan-desktop-ibus-engine.state"

    def reachable(self, path):
        return self.runtime.reachable(path)


class SetUpSessionTest(unittest.TestCase):
    """Test cases that share one set-up session; skipped where no GNOME session can run."""

    @classmethod
    def setUpClass(cls):
        missing = gnome_session.available()
        if missing:
            raise unittest.SkipTest(missing)
        cls.session = SetUpSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    def client(self, client):
        """`client`, stopped when the case ends."""
        self.addCleanup(client.stop)
        return client


class SessionClient(xsession._Process):
    """A client of the session whose lines on standard output are collected; `inside` runs it
    in the session's PID namespace."""

    def __init__(self, session, argv, inside=False):
        argv = session.inside(argv) if inside else wsession.as_spare_user(argv, session.runtime.uid)
        super().__init__(argv, env=session.env(), cwd=session.runtime.home, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.lines = queue.Queue()
        threading.Thread(target=self._pump, daemon=True).start()

    def descendants(self):
        """The process ids below this client's own (nsenter's child and what it runs)."""
        found = []
        pending = [self.proc.pid]
        while pending:
            pid = pending.pop()
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except FileNotFoundError:
                continue
            for task in tasks:
                try:
                    children = Path(f"/proc/{pid}/task/{task}/children").read_text().split()
                except FileNotFoundError:
                    continue
                found += [int(c) for c in children]
                pending += [int(c) for c in children]
        return found

    def stop(self):
        # nsenter does not pass a signal on to what it started.
        for pid in reversed(self.descendants()):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        super().stop()

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=60):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("no line from the client in time") from None
        if line is None:
            raise AssertionError("the client ended")
        return line


class GtkEntry(SessionClient):
    """gtk_entry_probe.py: a GTK 4 window with a text entry."""

    def __init__(self, session, title="zelvan gtk entry", app_id="org.zelvan.GtkEntry"):
        probe = session.reachable(str(Path(__file__).with_name("gtk_entry_probe.py")))
        super().__init__(session, ["python3", probe, title, app_id], inside=True)
        self.title = title
        self.text = ""
        self.active = False
        self.shell_pid = None  # as the shell sees it
        self.wait_for(lambda: self.shell_pid is not None, "the window")

    def wait_for(self, condition, what):
        """Reads the probe's events until `condition` holds."""
        while not condition():
            try:
                event = json.loads(self.next_line())
            except AssertionError as e:
                raise AssertionError(f"waiting for {what}: {e} (the text is {self.text!r})") from None
            if event["type"] == "text":
                self.text = event["text"]
            elif event["type"] == "active":
                self.active = event["active"]
            elif event["type"] == "mapped":
                self.shell_pid = event["pid"]
        return True

    def minimize(self):
        self.proc.stdin.write("minimize\n")
        self.proc.stdin.flush()

    def wait_active(self):
        return self.wait_for(lambda: self.active, "focus")

    def wait_text(self, text):
        return self.wait_for(lambda: self.text == text, f"text {text!r}")


class Foot(SessionClient):
    """foot running `cat > FILE` on a raw terminal in the session's PID namespace: what is typed into it lands in
    the file; `shell_pid` is foot's own as the shell sees it."""

    def __init__(self, session, title="zelvan foot"):
        self.file = session.runtime.home / "foot-typed.txt"
        self.file.write_bytes(b"")
        os.chown(self.file, session.runtime.uid, session.runtime.uid)
        self.title = title
        pid_file = session.runtime.home / "foot.pid"
        pid_file.unlink(missing_ok=True)
        super().__init__(session, ["foot", "--title", title, "--app-id", "zelvan-foot", "sh", "-c",
                                   f"echo $PPID > {pid_file}; stty raw -echo; exec cat > {self.file}"], inside=True)
        self.shell_pid = int(wsession.wait_until(lambda: pid_file.exists() and pid_file.read_text().strip(), 30,
                                           "foot's shell"))

    def wait_for_bytes(self, expected):
        return wsession.wait_until(lambda: self.file.read_bytes() == expected, 30, f"foot to get {expected!r}")
