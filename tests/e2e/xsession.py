"""X servers and clients for the end-to-end tests.

Starts Xvfb (or Xephyr nested in it) on a free display number chosen by the server itself
(-displayfd), optionally openbox, and the probe client; everything is stopped by PID. Used as
context managers, so a failing test still cleans up.
"""

import json
import os
import queue
import select
import subprocess
import threading
import time
from pathlib import Path


def tool_path(server_binary, name):
    """The test tools are built next to the server binary."""
    return str(Path(server_binary).resolve().parent / name)


def _read_display_number(read_fd, proc, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or proc.poll() is not None:
            raise RuntimeError("X server did not start")
        ready, _, _ = select.select([read_fd], [], [], remaining)
        if ready:
            chunk = os.read(read_fd, 64)
            if not chunk:
                raise RuntimeError("X server closed its display pipe")
            data += chunk
    return int(data.strip())


class _Process:
    def __init__(self, argv, env=None, **kwargs):
        self.proc = subprocess.Popen(argv, env=env, **kwargs)

    @property
    def pid(self):
        return self.proc.pid

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout):
            if stream is not None:
                try:
                    stream.close()
                except OSError:
                    pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class XServer(_Process):
    """Xvfb with one screen; `display` is ":N"."""

    def __init__(self, size="1280x800", depth=24, program="Xvfb", screens=None, extra=(), env=None,
                 display_number=None):
        read_fd, write_fd = os.pipe()
        argv = [program]
        if display_number is not None:
            argv.append(f":{display_number}")
        argv += ["-displayfd", str(write_fd), "-nolisten", "tcp"]
        if program == "Xvfb":
            argv += ["-screen", "0", f"{size}x{depth}"]
        for screen in screens or []:
            argv += ["-screen", screen]
        argv += list(extra)
        super().__init__(argv, env=env, pass_fds=[write_fd], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            self.number = _read_display_number(read_fd, self.proc, 20)
        except Exception:
            self.stop()
            raise
        finally:
            os.close(read_fd)
        self.display = f":{self.number}"

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env


def nested_xinerama(outer, screens=("1280x800", "1280x800")):
    """Xephyr inside `outer` with several screens joined by Xinerama into one root."""
    return XServer(program="Xephyr", screens=list(screens), extra=["+xinerama"], env=outer.env())


def _root_properties(env):
    out = subprocess.run(["xprop", "-root"], env=env, capture_output=True, text=True).stdout
    return {line.split("(")[0].split(":")[0] for line in out.splitlines() if line and not line[0].isspace()}


def start_openbox(server):
    """openbox on `server`, returned once it manages windows.

    openbox names itself (_NET_SUPPORTING_WM_CHECK) before it takes on clients; the client
    list appears once it has taken on the windows already there."""
    wm = _Process(["openbox", "--sm-disable"], env=server.env(), stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while "_NET_CLIENT_LIST_STACKING" not in _root_properties(server.env()):
        if time.monotonic() > deadline or wm.proc.poll() is not None:
            wm.stop()
            raise RuntimeError("openbox did not start")
        time.sleep(0.02)
    return wm


class Probe(_Process):
    """The probe client: its JSON lines are collected in the background."""

    def __init__(self, binary, server, title="zelvan probe", geometry="400x300+0+0", pattern=False,
                 focus=False, dock=False):
        argv = [binary, "--title", title, "--geometry", geometry]
        for flag, wanted in [("--pattern", pattern), ("--focus", focus), ("--dock", dock)]:
            if wanted:
                argv.append(flag)
        super().__init__(argv, env=server.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         text=True, encoding="utf-8")
        self.events = queue.Queue()
        self.seen = []
        threading.Thread(target=self._pump, daemon=True).start()
        self.ready = self.wait_for(lambda e: e["type"] == "ready", 10)
        self.window = self.ready["window"]

    def _pump(self):
        for line in self.proc.stdout:
            self.events.put(json.loads(line))

    def wait_for(self, predicate, timeout=5):
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"probe event not seen; got {self.seen[-20:]}")
            try:
                event = self.events.get(timeout=remaining)
            except queue.Empty:
                continue
            self.seen.append(event)
            if predicate(event):
                return event

    def drain(self, settle=0.3):
        """Every event that arrives until none has for `settle` seconds."""
        out = []
        while True:
            try:
                event = self.events.get(timeout=settle)
            except queue.Empty:
                return out
            self.seen.append(event)
            out.append(event)

    def state(self):
        """The keys and buttons the X server holds down right now."""
        self.proc.stdin.write("state\n")
        self.proc.stdin.flush()
        return self.wait_for(lambda e: e["type"] == "state")

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(timeout=2)
            except (BrokenPipeError, subprocess.TimeoutExpired, OSError):
                pass
        super().stop()


class Driver(_Process):
    """The back-end driver: one command line in, answer lines out."""

    def __init__(self, binary, env):
        super().__init__([binary], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                         encoding="utf-8")

    def run(self, command):
        """The record lines (split at tabs) of a command that succeeded; raises on "err"."""
        ok, rows = self.attempt(command)
        if not ok:
            raise AssertionError(f"{command}: {rows}")
        return rows

    def attempt(self, command):
        """(True, rows) or (False, error text)."""
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        rows = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError(f"driver ended during {command!r}")
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "ok":
                return True, rows
            if fields[0] == "err":
                return False, "\t".join(fields[1:])
            rows.append(fields)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        super().stop()


SERVER_BINARY = None


def main():
    """Runs a test module's unittest cases; argv[1] is the server binary ctest passes."""
    import sys
    import unittest

    global SERVER_BINARY
    if len(sys.argv) < 2:
        sys.exit("usage: test_….py path/to/zelvan-desktop")
    SERVER_BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)


def probe_binary():
    return tool_path(SERVER_BINARY, "x11-probe")


def driver_binary():
    return tool_path(SERVER_BINARY, "x11-driver")


def read_rgba(path, width, height):
    """Raw RGBA bytes as written by the driver's capture command, with a pixel accessor."""
    data = Path(path).read_bytes()
    assert len(data) == width * height * 4, (len(data), width, height)

    def pixel(x, y):
        i = (y * width + x) * 4
        return data[i], data[i + 1], data[i + 2]

    return pixel
