"""A headless KWin (Plasma's Wayland compositor) for the end-to-end tests.

Each session runs as a spare uid with a passwd entry (dbus-daemon refuses a uid without one),
in a PID namespace of its own under dbus-run-session, as the GNOME sessions do. KWin grants
fake input and screenshots by the executable path of the client's process, which it reads from
/proc: so the server under test runs inside the namespace too (nsenter), as the spare uid,
from a copy of the binary in the session's folder that scripts/kde-session-setup.sh granted
before KWin started. The installed kwin_wayland carries a file capability that a container may
refuse to execute; a plain copy runs. The session is ready once org.kde.KWin is on the bus.

Run as a program inside the namespace (`--inside ROOT SIZE`), this file is the session's
launcher: it starts KWin, restarts it when asked on its command pipe, and ends with it.
"""

import os
import shutil
import signal
import subprocess
import sys
from pathlib import Path

import gnome_session
import wsession
import xsession

KDE_UID = 36200
KDE_USER = "zelvan-kde"
SIZE = "1280x720"
READY_NAME = "org.kde.KWin"
SETUP_SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "kde-session-setup.sh"
KWIN = "/usr/bin/kwin_wayland"
INPUT_METHOD = "zelvan-desktop-kde-input-method"


def available():
    """Why no KDE session can run here, or None."""
    return wsession.why_no_spare_uid_session(
        ("kwin_wayland", "dbus-run-session", "dbus-daemon", "unshare", "nsenter", "gdbus"), "KDE")


class KWin(wsession.SessionProcess):
    """The whole session; `server()` starts the server under test inside it."""

    def __init__(self, server_binary, size=SIZE, setup=True, input_method=True):
        wsession.ensure_passwd_entry(KDE_UID, KDE_USER)
        self.runtime = wsession.Runtime(uid=KDE_UID, prefix="zelvan-kde-")
        root = self.runtime.root
        self.display = "wayland-0"
        self.bus_socket = self.runtime.dir / "bus"
        self.address = f"unix:path={self.bus_socket}"
        (root / "session-bus.conf").write_text(gnome_session.SESSION_BUS_CONFIG.format(
            kind="session", socket=self.bus_socket, services=""))
        self.server_binary = self.runtime.reachable(server_binary)
        # The project's input method beside the server, where the set-up script looks for it.
        program = xsession.tool_path(server_binary, INPUT_METHOD)
        self.input_method = input_method and setup and os.path.exists(program)
        if self.input_method:
            self.runtime.reachable(program)
        # A copy of contents and mode only: copy2 would carry the capability (an extended attribute) over.
        kwin = str(root / "bin" / "kwin_wayland")
        shutil.copy(KWIN, kwin)
        if setup:
            self.set_up("before-compositor")
        self.commands = root / "commands"
        os.mkfifo(self.commands, 0o600)
        os.chown(self.commands, KDE_UID, KDE_UID)
        self.log = open(root / "session.log", "ab")
        launcher = self.runtime.reachable(__file__)
        for module in ("gnome_session.py", "wsession.py", "xsession.py"):
            shutil.copy2(Path(__file__).with_name(module), Path(launcher).with_name(module))
        env = dict(self.runtime.client_env(""), XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                   KDE_FULL_SESSION="true", QT_QPA_PLATFORM="offscreen", QT_LOGGING_RULES="kwin_scripting=true", NO_AT_BRIDGE="1", GTK_A11Y="none")
        del env["WAYLAND_DISPLAY"]
        argv = ["dbus-run-session", f"--config-file={root / 'session-bus.conf'}", "--",
                "/usr/bin/python3", launcher, "--inside", str(root), size, kwin]
        self.proc = subprocess.Popen(["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "--",
                                      *wsession.as_spare_user(argv, KDE_UID)],
                                     env=env, cwd=self.runtime.home, stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_ready(None)

    def set_up(self, step):
        """Runs the project's set-up script for the server copy, as the session's user."""
        script = self.runtime.reachable(str(SETUP_SCRIPT))
        env = dict(self.runtime.client_env(""), DBUS_SESSION_BUS_ADDRESS=self.address)
        result = subprocess.run(wsession.as_spare_user(["bash", script, step, self.server_binary], KDE_UID),
                                env=env, cwd=self.runtime.home, capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"kde-session-setup.sh {step}: {result.stdout}{result.stderr}")
        return result.stdout

    def owner(self):
        """The unique name owning READY_NAME, or None."""
        result = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", "org.freedesktop.DBus",
                                 "--object-path", "/org/freedesktop/DBus", "--method",
                                 "org.freedesktop.DBus.GetNameOwner", READY_NAME],
                                capture_output=True, text=True)
        return result.stdout.strip().strip("(),'") if result.returncode == 0 else None

    def scripting_ready(self):
        result = subprocess.run(["gdbus", "introspect", "--address", self.address, "--dest", READY_NAME,
                                 "--object-path", "/Scripting"], capture_output=True, text=True)
        return result.returncode == 0 and "org.kde.kwin.Scripting" in result.stdout

    def wait_ready(self, previous_owner):
        def ready():
            if self.proc.poll() is not None:
                raise AssertionError("the KDE session ended: " + self.log_tail())
            if not self.bus_socket.exists() or not (self.runtime.dir / self.display).exists():
                return None
            # KWin starts the input method, which then opens its socket.
            if self.input_method and not (self.runtime.dir / "zelvan-desktop-input-method").exists():
                return None
            owner = self.owner()
            # The script engine, which lists windows, registers itself a little after the name.
            return owner if owner and owner != previous_owner and self.scripting_ready() else None

        self.kwin_owner = wsession.wait_until(ready, 60, "KWin to offer " + READY_NAME)

    def restart_kwin(self):
        """Kills KWin and starts a new one on the same bus, once it is ready."""
        previous = self.kwin_owner
        with open(self.commands, "w", encoding="utf-8") as pipe:
            pipe.write("restart\n")
        self.wait_ready(previous)

    def kill_kwin(self):
        """Kills KWin and waits until its name has left the bus; `start_kwin` brings one back."""
        with open(self.commands, "w", encoding="utf-8") as pipe:
            pipe.write("kill\n")
        wsession.wait_until(lambda: self.owner() is None, 30, "KWin's name to leave the bus")
        # Its input method ends with it and takes its socket along.
        if self.input_method:
            wsession.wait_until(lambda: not (self.runtime.dir / "zelvan-desktop-input-method").exists(), 30,
                                "the input method's socket to go")

    def start_kwin(self):
        with open(self.commands, "w", encoding="utf-8") as pipe:
            pipe.write("start\n")
        self.wait_ready(None)

    def namespace_pid(self):
        """The PID (outside) of the namespace's first process, which unshare forked."""
        children = Path(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children").read_text().split()
        return int(children[0])

    def inside_argv(self, argv):
        """`argv` run in the session's namespaces as its user."""
        return ["nsenter", f"--target={self.namespace_pid()}", "--pid", "--mount", "--",
                *wsession.as_spare_user(argv, KDE_UID)]

    def client_env(self):
        return dict(self.runtime.client_env(self.display), DBUS_SESSION_BUS_ADDRESS=self.address,
                    NO_AT_BRIDGE="1", GTK_A11Y="none")

    def env(self):
        """The server's environment inside this session: no X display."""
        env = dict(os.environ, **self.client_env())
        env.pop("DISPLAY", None)
        return env

    def server(self, arguments=(), stderr=None):
        """The server under test, started inside the session from its granted copy."""
        argv = self.inside_argv([self.server_binary, *arguments])
        return xsession.McpServer(argv[0], self.env(), stderr=stderr, arguments=argv[1:])

    def log_tail(self):
        self.log.flush()
        return (self.runtime.root / "session.log").read_text(errors="replace")[-3000:]

    def stop(self):
        if self.proc.poll() is None:
            # The namespace's first process ignores what it has no handler for, SIGKILL aside;
            # as it dies, the kernel kills everything else in the namespace.
            try:
                os.kill(self.namespace_pid(), signal.SIGKILL)
            except (OSError, IndexError):
                self.proc.kill()
            self.proc.wait()
        self.log.close()
        self.runtime.remove()


class GtkProbe(xsession.Probe, wsession.SessionProcess):
    """The GTK 4 probe (gtk_probe.py) inside `kwin`'s session: its JSON lines are collected in
    the background."""

    def __init__(self, kwin, title="zelvan gtk probe"):
        script = kwin.runtime.reachable(str(Path(__file__).with_name("gtk_probe.py")))
        env = dict(kwin.client_env(), GDK_BACKEND="wayland", GSK_RENDERER="cairo")
        xsession._Process.__init__(self, kwin.inside_argv(["/usr/bin/python3", script, title]), env=env,
                                   cwd=kwin.runtime.home, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   text=True, encoding="utf-8")
        self._collect_events()


def focused_gtk_probe(case, kwin, title="zelvan gtk probe"):
    """For a unittest case: a GTK probe with the keyboard focus, its first events taken."""
    probe = GtkProbe(kwin, title)
    case.addCleanup(probe.stop)
    probe.wait_for(lambda e: e["type"] == "focus_in")
    probe.received()
    return probe


def start_session(case, size=SIZE):
    """For a unittest case: a headless KWin and the server under test inside its session, both
    stopped when the case ends."""
    kwin = KWin(xsession.SERVER_BINARY, size=size)
    case.addCleanup(kwin.stop)
    server = kwin.server()
    case.addCleanup(server.stop)
    return kwin, server


# --- inside the namespace ----------------------------------------------------------------


def inside(root, size, kwin_binary):
    root = Path(root)
    run = root / "run"
    width, height = size.split("x")
    kwin = None

    def start_kwin():
        # A killed KWin leaves its socket and lock behind.
        for leftover in ("wayland-0", "wayland-0.lock"):
            (run / leftover).unlink(missing_ok=True)
        return subprocess.Popen([kwin_binary, "--virtual", "--width", width, "--height", height, "--no-lockscreen",
                                 "--no-global-shortcuts", "--no-kactivities", "--socket", "wayland-0"])

    def stop_kwin():
        if kwin is not None and kwin.poll() is None:
            kwin.kill()
            kwin.wait()

    def end(*_):
        stop_kwin()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    kwin = start_kwin()
    with open(root / "commands", encoding="utf-8") as commands:
        while True:
            line = commands.readline()
            if not line:
                # The harness closed the pipe after its command; it opens it again for the next.
                commands.close()
                commands = open(root / "commands", encoding="utf-8")
                continue
            command = line.strip()
            if command in ("restart", "kill"):
                stop_kwin()
            if command in ("restart", "start"):
                kwin = start_kwin()


if __name__ == "__main__" and sys.argv[1:2] == ["--inside"]:
    inside(sys.argv[2], sys.argv[3], sys.argv[4])
