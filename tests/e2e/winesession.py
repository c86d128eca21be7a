"""Wine on a private Xvfb for the end-to-end tests of the Windows build.

A session makes a fresh Wine prefix (wineboot -i), runs the cross-built programs in it with
`wine`, and at the end ends every process of that prefix with `wineserver -k`, removes the
prefix and stops the X server. Wine never runs without WINEPREFIX here: it would make ~/.wine.
"""

import json
import queue
import shutil
import subprocess
import tempfile
import threading
from pathlib import Path

import xsession

# Wine's first start in a prefix takes 6 to 12 s on a quiet machine, much longer on a loaded one.
BOOT_LIMIT = 300


class WineSession:
    def __init__(self, size="1280x800"):
        self.x = xsession.XServer(size)
        self.prefix = tempfile.mkdtemp(prefix="zelvan-wine-")
        env = self.x.env()
        env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self._env = env
        try:
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=BOOT_LIMIT, check=True)
        except BaseException:
            self.stop()
            raise

    def env(self):
        return dict(self._env)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self._env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=False)
        # wineserver -k returns once the processes are told; -w waits until the server is gone.
        subprocess.run(["wineserver", "-w"], env=self._env, stdin=subprocess.DEVNULL, timeout=60, check=False)
        shutil.rmtree(self.prefix, ignore_errors=True)
        self.x.stop()


def probe_binary(server_binary):
    return str(Path(server_binary).resolve().parent / "windows-probe.exe")


class WineProbe(xsession._Process):
    """The Win32 probe: its JSON lines are collected in the background."""

    def __init__(self, session, title, geometry="400x300+0+0", pattern=False):
        argv = ["wine", probe_binary(xsession.SERVER_BINARY), "--title", title, "--geometry", geometry]
        if pattern:
            argv.append("--pattern")
        super().__init__(argv, env=session.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        self.events = queue.Queue()
        self.pending = []
        self.seen = []
        threading.Thread(target=self._pump, daemon=True).start()
        self.ready = self.wait_for(lambda e: e["type"] == "ready", 120)

    def _pump(self):
        for line in self.proc.stdout:
            line = line.strip()
            if line.startswith("{"):
                self.events.put(json.loads(line))

    def wait_for(self, predicate, timeout=30):
        """As the X11 probe's, with a bound for Wine on a loaded machine."""
        return xsession.Probe.wait_for(self, predicate, timeout)

    def events_through(self, predicate, timeout=30):
        """The events not yet taken, through the first one `predicate` accepts, which ends the
        list; they are taken."""
        last = self.wait_for(predicate, timeout)
        out, self.pending = self.pending + [last], []
        return out

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def held(self):
        """The virtual keys (mouse buttons among them) Windows holds down now."""
        self.command("state")
        return self.wait_for(lambda e: e["type"] == "state")["down"]

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.command("quit")
                self.proc.wait(timeout=30)
            except (OSError, subprocess.TimeoutExpired):
                pass
        super().stop()


def start_server(session):
    """The Windows server under Wine, spoken to as an MCP client does."""
    return xsession.McpServer("wine", session.env(), stderr=subprocess.DEVNULL, arguments=(xsession.SERVER_BINARY,))


def typed(events):
    """The text of the WM_CHAR units among `events`."""
    units = [e["unit"] for e in events if e["type"] == "char"]
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")
