"""A headless GNOME Shell for the end-to-end tests.

Each session runs as a spare uid with a passwd entry (dbus-daemon refuses a uid without one),
in a PID namespace of its own (`unshare --pid --fork --kill-child --mount-proc`: ibus-daemon
and the portals otherwise outlive the shell and hang the next one), under dbus-run-session,
beside a stand-in system bus (the shell's login-manager code dies without one), pipewire and
wireplumber. The session bus lets any uid in, so the server under test (root, outside the
namespace) reaches mutter's services. A session mode of the tests' own starts the shell
without the overview, which would hold the keyboard; the settings turn animations and the
screen lock off, and the shell's own uses of
Super and Print (the tests press them as keys). The session is ready once org.gnome.Mutter.RemoteDesktop is on the bus.

Run as a program inside the namespace (`--inside ROOT SIZE`), this file is the session's
launcher: it starts the pieces, restarts the shell when asked on its command pipe, and ends
with them.
"""

import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import wsession
import xsession

GNOME_UID = 36100
GNOME_USER = "zelvan-gnome"
SIZE = "1280x720"
READY_NAME = "org.gnome.Mutter.RemoteDesktop"

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# The user session without the overview at start (and without the welcome dialog): both take
# the keyboard from the windows under test.
SESSION_MODE = '{"parentMode": "user", "hasOverview": false, "showWelcomeDialog": false}\n'

SETTINGS = """[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/screensaver]
lock-enabled=false
idle-activation-enabled=false
[org/gnome/settings-daemon/plugins/power]
idle-dim=false
[org/gnome/mutter]
overlay-key=''
[org/gnome/shell/keybindings]
show-screenshot-ui=@as []
"""


def available():
    """Why no GNOME session can run here, or None."""
    return wsession.why_no_spare_uid_session(
        ("gnome-shell", "dbus-run-session", "dbus-daemon", "pipewire", "wireplumber", "unshare", "gdbus"), "GNOME")


class GnomeShell(wsession.SessionProcess):
    """The whole session; `env()` is the server's environment inside it."""

    def __init__(self, size=SIZE, before_shell=None):
        """`before_shell(self)`, if given, runs once the home and settings exist, before the shell
        starts (as a user's one-time set-up runs before their next login)."""
        wsession.ensure_passwd_entry(GNOME_UID, GNOME_USER)
        self.runtime = wsession.Runtime(uid=GNOME_UID, prefix="zelvan-gnome-")
        root = self.runtime.root
        self.display = "wayland-0"
        self.bus_socket = self.runtime.dir / "bus"
        self.address = f"unix:path={self.bus_socket}"
        share = root / "share"
        (share / "gnome-shell" / "modes").mkdir(parents=True)
        (share / "gnome-shell" / "modes" / "zelvan-tests.json").write_text(SESSION_MODE)
        settings = self.runtime.home / ".config" / "glib-2.0" / "settings"
        settings.mkdir(parents=True)
        (settings / "keyfile").write_text(SETTINGS)
        for folder in (self.runtime.home / ".config", settings.parent, settings):
            os.chown(folder, GNOME_UID, GNOME_UID)
        os.chown(settings / "keyfile", GNOME_UID, GNOME_UID)
        for kind, socket in (("session", self.bus_socket), ("system", self.runtime.dir / "system_bus_socket")):
            services = "<standard_session_servicedirs />" if kind == "session" else ""
            (root / f"{kind}-bus.conf").write_text(SESSION_BUS_CONFIG.format(kind=kind, socket=socket, services=services))
        self.commands = root / "commands"
        os.mkfifo(self.commands, 0o600)
        os.chown(self.commands, GNOME_UID, GNOME_UID)
        self.log = open(root / "session.log", "ab")
        launcher = self.runtime.reachable(__file__)
        shutil.copy2(Path(__file__).with_name("wsession.py"), Path(launcher).with_name("wsession.py"))
        shutil.copy2(Path(__file__).with_name("xsession.py"), Path(launcher).with_name("xsession.py"))
        env = dict(self.runtime.client_env(""), XDG_DATA_DIRS=f"{share}:/usr/local/share:/usr/share",
                   GSETTINGS_BACKEND="keyfile", XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME",
                   NO_AT_BRIDGE="1", GTK_A11Y="none")
        del env["WAYLAND_DISPLAY"]
        if before_shell is not None:
            before_shell(self)
        argv = ["dbus-run-session", f"--config-file={root / 'session-bus.conf'}", "--",
                "/usr/bin/python3", launcher, "--inside", str(root), size]
        # The namespace is made as root; its first process then becomes the spare uid. The system's
        # Python runs the launcher: the caller's may sit in a folder closed to that uid.
        self.proc = subprocess.Popen(["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "--",
                                      *wsession.as_spare_user(argv, GNOME_UID)],
                                     env=env, cwd=self.runtime.home, stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_ready(None)
        # Held open for the session's life: the launcher ends the session when it closes, also
        # when this process dies without stopping it.
        self.command_pipe = open(self.commands, "w", encoding="utf-8")

    def owner(self):
        """The unique name owning READY_NAME, or None."""
        result = subprocess.run(["gdbus", "call", "--address", self.address, "--dest", "org.freedesktop.DBus",
                                 "--object-path", "/org/freedesktop/DBus", "--method",
                                 "org.freedesktop.DBus.GetNameOwner", READY_NAME],
                                capture_output=True, text=True)
        return result.stdout.strip().strip("(),'") if result.returncode == 0 else None

    def wait_ready(self, previous_owner):
        def ready():
            if self.proc.poll() is not None:
                raise AssertionError("the GNOME session ended: " + self.log_tail())
            if not self.bus_socket.exists():
                return None
            owner = self.owner()
            return owner if owner and owner != previous_owner else None

        self.shell_owner = wsession.wait_until(ready, 60, "GNOME Shell to offer " + READY_NAME)

    def restart_shell(self):
        """Kills the shell and starts a new one on the same buses, once it is ready."""
        previous = self.shell_owner
        self.command_pipe.write("restart\n")
        self.command_pipe.flush()
        self.wait_ready(previous)

    def log_tail(self):
        self.log.flush()
        return (self.runtime.root / "session.log").read_text(errors="replace")[-3000:]

    def client_env(self):
        return dict(self.runtime.client_env(self.display), DBUS_SESSION_BUS_ADDRESS=self.address,
                    GSETTINGS_BACKEND="keyfile", NO_AT_BRIDGE="1", GTK_A11Y="none")

    def env(self):
        """The server's environment inside this session: no X display."""
        env = dict(os.environ, **self.client_env())
        env.pop("DISPLAY", None)
        return env

    def stop(self):
        # Closing the command pipe ends the session from inside. setpriv's change of uid clears
        # the parent-death signal that --kill-child gives the namespace's first process, so
        # that process is also killed here, and with it the rest of the namespace.
        if hasattr(self, "command_pipe"):
            self.command_pipe.close()
        if self.proc.poll() is None:
            children = Path(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children")
            for child in children.read_text().split() if children.exists() else []:
                os.kill(int(child), signal.SIGKILL)
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        self.runtime.remove()


def start_session(case):
    """For a unittest case: a headless GNOME Shell and the server under test inside its
    session, both stopped when the case ends."""
    session = GnomeShell()
    case.addCleanup(session.stop)
    server = xsession.McpServer(xsession.SERVER_BINARY, session.env())
    case.addCleanup(server.stop)
    # A headless seat has no keyboard or pointer until the first key and motion are posted:
    # windows opened before would never get the focus or the pointer.
    server.text("key", combo="shift")
    server.text("move", x=0, y=0)
    return session, server


# --- inside the namespace ----------------------------------------------------------------


def inside(root, size):
    root = Path(root)
    run = root / "run"
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={run / 'system_bus_socket'}")
    children = []

    def start(argv):
        child = subprocess.Popen(argv, env=env)
        children.append(child)
        return child

    def wait_for_path(path, what):
        wsession.wait_until(lambda: path.exists(), 30, what)

    def start_shell():
        return start(["gnome-shell", "--headless", "--wayland", "--no-x11", "--mode=zelvan-tests",
                      "--virtual-monitor", size, "--wayland-display", "wayland-0"])

    def end(*_):
        for child in reversed(children):
            if child.poll() is None:
                child.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    start(["dbus-daemon", f"--config-file={root / 'system-bus.conf'}", "--nofork", "--nopidfile"])
    wait_for_path(run / "system_bus_socket", "the system bus")
    start(["pipewire"])
    wait_for_path(run / "pipewire-0", "pipewire")
    start(["wireplumber"])
    shell = start_shell()
    with open(root / "commands", encoding="utf-8") as commands:
        while True:
            line = commands.readline()
            if not line:
                # The harness closed the pipe, or ended without closing it. dbus-run-session,
                # the namespace's first process, ends once this launcher has, and the
                # namespace with it.
                end()
            if line.strip() == "restart":
                shell.kill()
                shell.wait()
                children.remove(shell)
                # A killed shell leaves its crash guard, which would start the next without extensions.
                for leftover in ("wayland-0", "wayland-0.lock", "gnome-shell-disable-extensions"):
                    (run / leftover).unlink(missing_ok=True)
                shell = start_shell()


if __name__ == "__main__" and sys.argv[1:2] == ["--inside"]:
    inside(sys.argv[2], sys.argv[3])
