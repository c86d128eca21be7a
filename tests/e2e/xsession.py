"""X servers and clients for the end-to-end tests.

Starts Xvfb (or Xephyr nested in it) on a free display number chosen by the server itself
(-displayfd) or on a number reserved for the test, optionally openbox, and the probe client;
everything is stopped by PID. Used as context managers, so a failing test still cleans up.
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
        # -noreset: a server resets once its last client leaves, and drops a client that
        # connects meanwhile (openbox starting while a polling xprop disconnects).
        argv += ["-displayfd", str(write_fd), "-nolisten", "tcp", "-noreset"]
        if program == "Xvfb":
            argv += ["-screen", "0", f"{size}x{depth}"]
        for screen in screens or []:
            argv += ["-screen", screen]
        argv += list(extra)
        # Its complaints stay in the test's log, where a server that cannot start says why.
        super().__init__(argv, env=env, pass_fds=[write_fd], stdout=subprocess.DEVNULL)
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
        # Inside a Wayland session the server would choose the compositor over this display.
        env.pop("WAYLAND_DISPLAY", None)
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
    wm = _Process(["openbox", "--sm-disable"], env=server.env(), stdout=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while "_NET_CLIENT_LIST_STACKING" not in _root_properties(server.env()):
        if time.monotonic() > deadline or wm.proc.poll() is not None:
            wm.stop()
            raise RuntimeError("openbox did not start")
        time.sleep(0.02)
    return wm


def loan_records(env):
    """The names of the root properties that record borrowed keycodes."""
    out = subprocess.run(["xprop", "-root"], env=env, capture_output=True, text=True, check=True).stdout
    return {line.split("(")[0] for line in out.splitlines() if line.startswith("_ZELVAN_BORROWED_KEYS_")}


def active_window(server):
    """The window _NET_ACTIVE_WINDOW on the root names, 0 for none or when it is not set."""
    words = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=server.env(), capture_output=True,
                           text=True).stdout.split()
    return int(words[-1], 16) if words and words[-1].startswith("0x") else 0


def wait_for_active_window(server, window, timeout=5):
    deadline = time.monotonic() + timeout
    while (active := active_window(server)) != window:
        if time.monotonic() > deadline:
            raise AssertionError(f"_NET_ACTIVE_WINDOW stayed {active:#x}, not {window:#x}")
        time.sleep(0.02)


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
        self._collect_events()
        self.window = self.ready["window"]

    def _collect_events(self):
        """Collects the started probe's JSON lines in the background until its "ready" line."""
        self.events = queue.Queue()
        self.seen = []
        self.pending = []
        threading.Thread(target=self._pump, daemon=True).start()
        self.ready = self.wait_for(lambda e: e["type"] == "ready", 30)

    def _pump(self):
        for line in self.proc.stdout:
            self.events.put(json.loads(line))

    def wait_for(self, predicate, timeout=5):
        """The first event, waiting for it if need be, that `predicate` accepts; the events
        passed over stay for `drain`."""
        for i, event in enumerate(self.pending):
            if predicate(event):
                del self.pending[i]
                return event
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
            self.pending.append(event)

    def drain(self, settle=0.3):
        """Every event not yet taken, including those arriving until none has for `settle` seconds."""
        out, self.pending = self.pending, []
        while True:
            try:
                event = self.events.get(timeout=settle)
            except queue.Empty:
                return out
            self.seen.append(event)
            out.append(event)

    def received(self, *types):
        """The events (of `types`, or all) not yet taken, up to every one the display server had
        sent when this was called: the probe answers "state" only after a round trip, and its
        lines keep the order of the events."""
        self.state()
        return [e for e in self.drain(0) if not types or e["type"] in types]

    def state(self):
        """The keys and buttons the X server holds down right now."""
        self._command("state")
        return self.wait_for(lambda e: e["type"] == "state")

    def grab(self):
        """Takes a server grab: until `ungrab`, the X server handles no other client's requests."""
        self._command("grab")
        self.wait_for(lambda e: e["type"] == "grabbed")

    def ungrab(self):
        self._command("ungrab")
        self.wait_for(lambda e: e["type"] == "ungrabbed")

    def set_focus(self, target):
        """Gives the input focus to "none", "pointer-root", "root" or "window" (the probe's)."""
        self._command(f"focus {target}")
        self.wait_for(lambda e: e["type"] == "focus_set")

    def _command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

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


# Display numbers for tests that need a number without a server behind it, or the same number
# again after a restart. -displayfd servers (ours and every other job's) take the lowest free
# number, so these come from far above where any of them reaches.
_RESERVED_DISPLAYS = range(20000, 30000)
_reservations = []


def reserve_display_number():
    """A display number no X server uses and no other test of any job reserved, held until
    this process ends: a lock file of our own says it is taken, the X lock file and socket
    that no server is on it."""
    import fcntl
    import random

    for number in random.sample(_RESERVED_DISPLAYS, 200):
        lock = open(f"/tmp/zelvan-e2e-display-{number}.lock", "a")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            lock.close()
            continue
        _reservations.append(lock)
        return number
    raise RuntimeError("no free display number among 200 tries")


def start_input_screen(case, title):
    """For a unittest case: a 1280 x 800 Xvfb with a full-screen probe that has the focus,
    both stopped when the case ends."""
    server = XServer("1280x800")
    case.addCleanup(server.stop)
    probe = Probe(probe_binary(), server, title=title, geometry="1280x800+0+0", focus=True)
    case.addCleanup(probe.stop)
    return server, probe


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


class McpServer(_Process):
    """The server under test, spoken to as an MCP client does: one JSON-RPC line each way."""

    def __init__(self, binary, env, stderr=None, arguments=()):
        super().__init__([binary, *arguments], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=stderr)
        self.next_id = 0
        self.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                    "clientInfo": {"name": "x11-e2e", "version": "1"}})
        self.proc.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
        self.proc.stdin.flush()

    def request(self, method, params=None):
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            message["params"] = params
        self.proc.stdin.write(json.dumps(message).encode() + b"\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError(f"server ended during {method}")
        reply = json.loads(line)
        assert reply.get("id") == self.next_id, reply
        return reply

    def call(self, name, **arguments):
        """(is_error, content list) of a tools/call."""
        result = self.request("tools/call", {"name": name, "arguments": arguments})["result"]
        return result.get("isError", False), result["content"]

    def text(self, name, **arguments):
        """The text of a successful call; raises with the error text otherwise."""
        failed, content = self.call(name, **arguments)
        if failed:
            raise AssertionError(f"{name} {arguments}: {content[0]['text']}")
        return content[-1]["text"]

    def error(self, name, **arguments):
        """The error text of a call that must fail."""
        failed, content = self.call(name, **arguments)
        if not failed:
            raise AssertionError(f"{name} {arguments} succeeded: {content}")
        return content[0]["text"]

    def finish(self):
        """Ends input and returns the exit status."""
        self.proc.stdin.close()
        return self.proc.wait(timeout=10)


def decode_png(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB PNG, as the screenshot sends."""
    import struct
    import zlib

    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    ihdr = chunks[0][1]
    width, height, depth, colour = struct.unpack(">IIBB", ihdr[:10])
    assert (depth, colour) == (8, 2), (depth, colour)
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line

    def pixel(x, y):
        return tuple(rows[y][x * 3:x * 3 + 3])

    return width, height, pixel


def screenshot(case, server, **arguments):
    """(description, pixel(x, y)) of a screenshot that must succeed; its PNG must have the size
    the description gives."""
    import base64

    failed, content = server.call("screenshot", **arguments)
    case.assertFalse(failed, content)
    image, text = content
    case.assertEqual(image["mimeType"], "image/png")
    width, height, pixel = decode_png(base64.b64decode(image["data"]))
    info = json.loads(text["text"])
    case.assertEqual((width, height), (info["width"], info["height"]))
    return info, pixel
