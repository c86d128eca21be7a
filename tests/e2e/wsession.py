"""Wayland compositors and clients for the end-to-end tests.

Starts a headless sway (and weston, a compositor without the wlroots protocols) in a private
runtime folder, the Wayland probe client and foot; everything is stopped by PID. sway refuses
to run as root, so as root the compositor and its clients run as a spare uid with no passwd
entry (setpriv), and the server under test connects to that uid's sockets as root. What the
spare uid runs starts in the session's home and runs programs it can reach, wherever the
checkout lies (a clone in root's home or in a 0700 folder is closed to it).
"""

import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import xsession

SPARE_UID = 36000
# Two outputs of different sizes, side by side.
OUTPUTS = (("HEADLESS-1", "2560x1600", 0, 0), ("HEADLESS-2", "1280x800", 2560, 0))


def wait_until(condition, timeout, what):
    """Polls `condition` until it returns something true; raises naming `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.01)


def why_no_spare_uid_session(programs, desktop):
    """Why a session of `desktop` as a spare uid cannot run here (a program missing, not root), or None."""
    for program in programs:
        if shutil.which(program) is None:
            return f"{program} is not installed"
    if os.geteuid() != 0:
        return f"the {desktop} session runs as a spare uid, which needs root"
    return None


def ensure_passwd_entry(uid, user):
    """A spare uid's passwd and group entries, added once (as root): dbus-daemon refuses a uid
    without one."""
    for path, line in (("/etc/group", f"{user}:x:{uid}:\n"),
                       ("/etc/passwd", f"{user}:x:{uid}:{uid}:zelvan tests:/nonexistent:/usr/sbin/nologin\n")):
        with open(path, "r+", encoding="utf-8") as f:
            if not any(entry.split(":")[2:3] == [str(uid)] for entry in f.read().splitlines()):
                f.write(line)


def as_spare_user(argv, uid=SPARE_UID):
    """`argv` run as the spare uid when we are root, as ourselves otherwise."""
    if os.geteuid() != 0:
        return list(argv)
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *argv]


class SessionProcess(xsession._Process):
    """A process of the session's uid, started in the session's home: a working folder the
    spare uid cannot enter makes some clients (foot) fail before they map a window."""

    def __init__(self, runtime, argv, **kwargs):
        super().__init__(as_spare_user(argv, runtime.uid), cwd=runtime.home, **kwargs)


class Runtime:
    """A private XDG_RUNTIME_DIR (0700) and a home, owned by the uid the compositor runs as."""

    def __init__(self, uid=SPARE_UID, prefix="zelvan-wayland-"):
        self.uid = uid
        self.root = Path(tempfile.mkdtemp(prefix=prefix))
        os.chmod(self.root, 0o755)
        self.dir = self.root / "run"
        self.home = self.root / "home"
        for folder in (self.dir, self.home):
            folder.mkdir(mode=0o700)
            if os.geteuid() == 0:
                os.chown(folder, uid, uid)

    def reachable(self, binary):
        """`binary`, or as root a copy of it in the runtime folder: the build folder may be
        closed to the spare uid."""
        if os.geteuid() != 0:
            return binary
        copy = self.root / "bin" / Path(binary).name
        if not copy.exists():
            copy.parent.mkdir(mode=0o755, exist_ok=True)
            shutil.copy2(binary, copy)
        return str(copy)

    def client_env(self, wayland_display):
        """What a client of the session gets: only the session's variables and a UTF-8 locale."""
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.home),
                "XDG_RUNTIME_DIR": str(self.dir), "WAYLAND_DISPLAY": wayland_display, "LANG": "C.UTF-8"}

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Sway(SessionProcess):
    """A headless sway with OUTPUTS; `env()` is the environment of a client of its session."""

    def __init__(self, runtime=None, outputs=OUTPUTS):
        self.runtime = runtime or Runtime()
        self.outputs = outputs
        self.swaysock = str(self.runtime.dir / "sway-ipc.sock")
        config = self.runtime.root / "sway.config"
        first = outputs[0]
        config.write_text("\n".join([
            "xwayland disable",
            f"output {first[0]} resolution {first[1]} position {first[2]} {first[3]}",
            "default_border none",
            "default_floating_border none",
            "focus_follows_mouse no",
            "focus_on_window_activation focus",
            "seat seat0 fallback true",
        ]) + "\n")
        os.chmod(config, 0o644)
        # A compositor that was killed may leave its sockets behind.
        for leftover in self.runtime.dir.glob("*"):
            if leftover.name.startswith("wayland-") or leftover == Path(self.swaysock):
                leftover.unlink()
        env = dict(self.runtime.client_env(""), WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                   SWAYSOCK=self.swaysock)
        del env["WAYLAND_DISPLAY"]
        self.log = open(self.runtime.root / "sway.log", "ab")
        super().__init__(self.runtime, ["sway", "-c", str(config)], env=env, stdout=self.log,
                         stderr=subprocess.STDOUT)

        def started():
            if self.proc.poll() is not None:
                raise AssertionError("sway ended at start: " + (self.runtime.root / "sway.log").read_text()[-2000:])
            sockets = [n for n in os.listdir(self.runtime.dir) if n.startswith("wayland-") and not n.endswith(".lock")]
            return sockets and os.path.exists(self.swaysock) and self.try_msg("-t", "get_version") and sockets[0]

        self.display = wait_until(started, 20, "sway to start")
        for name, mode, x, y in outputs[1:]:
            self.msg("create_output")
        for name, mode, x, y in outputs[1:]:
            self.msg(f"output {name} resolution {mode} position {x} {y}")
        wait_until(self.outputs_ready, 10, "sway's outputs")

    def outputs_ready(self):
        rects = {o["name"]: o["rect"] for o in self.get("get_outputs")}
        for name, mode, x, y in self.outputs:
            width, height = (int(v) for v in mode.split("x"))
            if rects.get(name) != {"x": x, "y": y, "width": width, "height": height}:
                return False
        return True

    def env(self):
        """The server's environment inside this session: no X display."""
        env = dict(os.environ, **self.runtime.client_env(self.display), SWAYSOCK=self.swaysock)
        env.pop("DISPLAY", None)
        return env

    def try_msg(self, *args):
        result = subprocess.run(["swaymsg", "-s", self.swaysock, *args], capture_output=True, text=True)
        return result.returncode == 0

    def msg(self, *args):
        result = subprocess.run(["swaymsg", "-s", self.swaysock, *args], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg {args}: {result.stdout}{result.stderr}")
        return result.stdout

    def get(self, kind):
        return json.loads(self.msg("-r", "-t", kind))

    def views(self):
        """Every application window of the tree, as sway describes it."""
        found = []

        def walk(node):
            if node.get("shell"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.get("get_tree"))
        return found

    def view(self, app_id=None, title=None):
        """The view of `app_id` or `title`, waited for."""
        def find():
            for v in self.views():
                if (app_id is None or v.get("app_id") == app_id) and (title is None or v.get("name") == title):
                    return v
            return None

        return wait_until(find, 10, f"the window {app_id or title}")

    def stop(self):
        super().stop()
        self.log.close()


class Weston(SessionProcess):
    """A headless weston: a Wayland compositor with none of the wlroots protocols."""

    def __init__(self):
        self.runtime = Runtime()
        self.display = "wayland-weston"
        env = self.runtime.client_env("")
        del env["WAYLAND_DISPLAY"]
        socket = self.runtime.dir / self.display
        super().__init__(self.runtime, ["weston", "--backend=headless-backend.so", f"--socket={self.display}",
                                        "--idle-time=0"],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: socket.exists() or self.proc.poll() is not None, 20, "weston to start")
        if self.proc.poll() is not None:
            raise AssertionError("weston ended at start")

    def env_vars(self):
        return {"XDG_RUNTIME_DIR": str(self.runtime.dir), "WAYLAND_DISPLAY": self.display}

    def stop(self):
        super().stop()
        self.runtime.remove()


class Probe(xsession.Probe, SessionProcess):
    """The Wayland probe client on `sway`: its JSON lines are collected in the background."""

    def __init__(self, binary, sway, title="zelvan probe", app_id="zelvan-probe", pattern=False, windows=1,
                 fullscreen=False):
        argv = [sway.runtime.reachable(binary), "--title", title, "--app-id", app_id, "--windows", str(windows)]
        argv += ["--pattern"] if pattern else []
        argv += ["--fullscreen"] if fullscreen else []
        SessionProcess.__init__(self, sway.runtime, argv, env=sway.runtime.client_env(sway.display),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self._collect_events()


class Foot(SessionProcess):
    """foot running `cat > FILE`, so that what is typed into it lands in the file."""

    def __init__(self, sway, title="zelvan foot"):
        # `sway` is any session with a runtime and a display: sway's or GNOME's.
        self.file = sway.runtime.home / "typed.txt"
        self.file.write_bytes(b"")
        if os.geteuid() == 0:
            os.chown(self.file, sway.runtime.uid, sway.runtime.uid)
        self.title = title
        super().__init__(sway.runtime, ["foot", "--title", title, "--app-id", "zelvan-foot", "sh", "-c",
                                        f"stty -echo; exec cat > {self.file}"],
                         env=sway.runtime.client_env(sway.display), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)

    def wait_for_text(self, expected, timeout=10):
        """The file's bytes once they are `expected` (or as they are when the time is up)."""
        deadline = time.monotonic() + timeout
        while True:
            data = self.file.read_bytes()
            if data == expected or time.monotonic() > deadline:
                return data
            time.sleep(0.02)


def start_session(case, outputs=OUTPUTS):
    """For a unittest case: a headless sway and the server under test inside its session,
    both stopped when the case ends. The server starts first, so that the seat has the
    server's pointer and keyboard before any client binds it."""
    sway = Sway(outputs=outputs)
    case.addCleanup(sway.runtime.remove)
    case.addCleanup(sway.stop)
    server = xsession.McpServer(xsession.SERVER_BINARY, sway.env())
    case.addCleanup(server.stop)
    return sway, server


def focused_probe(case, session, title):
    """For a unittest case: a probe on `session` (a sway), once it has the keyboard focus and
    its first events are taken; stopped when the case ends."""
    probe = Probe(probe_binary(), session, title=title)
    case.addCleanup(probe.stop)
    probe.wait_for(lambda e: e["type"] == "focus_in")
    probe.received()
    return probe


def probe_binary():
    return xsession.tool_path(xsession.SERVER_BINARY, "wayland-probe")
