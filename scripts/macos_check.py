#!/usr/bin/env python3
"""The MCP session of scripts/macos-check.sh: drives the built server against a window of the
check's own (tests/macos/check_window.m) and prints one line per check and a summary.

    macos_check.py --server 'build/zelvan-desktop' --window 'build/macos-check-window'
                   [--prior FILE] [--only NAME,...]
    macos_check.py --prior FILE --report-only

--server and --window are argument vectors (split as a shell would, never run by one), so
that the unit test drives the same session against fakes. The window program answers:
    WINDOW show LOG            opens the window; writes JSON lines to LOG (see check_window.m)
    WINDOW key-state CODE      prints {"hid": bool, "session": bool}: whether the key is down
    WINDOW input-source ID     selects the input source; exit 3 when it is not enabled
    WINDOW pasteboard          prints the general pasteboard's text
--prior names a file of lines "STATUS name: detail" from checks made before (the build and
the tests), which join the report; --report-only prints them and the summary alone, when the
build failed. Exit status: 0 when no check failed, 1 otherwise.
"""
import argparse
import base64
import json
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
from xsession import decode_png  # noqa: E402  (plain Python: no X needed)

US = "com.apple.keylayout.US"
KOREAN_2SET = "com.apple.inputmethod.Korean.2SetKorean"
TEXT = "안녕하세요 café 😀"
WINDOW_TITLE = "zelvan macOS check"
PAD_COLOUR = (255, 0, 255)  # sRGB, what the window paints its pad with
COLOUR_MARGIN = 24
EVENT_WAIT = 5.0
# Key codes a U.S. keyboard has these on: the main row, not the keypad.
SLASH_KEY = 44
ONE_KEY = 18
SHIFT_FLAG = 0x00020000


class Report:
    """One line per check, then a summary; the exit status says whether any failed."""

    STATUSES = ("PASS", "FAIL", "SKIP")

    def __init__(self, out=sys.stdout):
        self.out = out
        self.counts = dict.fromkeys(self.STATUSES, 0)

    def add(self, status, name, detail=""):
        assert status in self.STATUSES, status
        self.counts[status] += 1
        self.out.write(f"{status} {name}" + (f": {detail}" if detail else "") + "\n")
        self.out.flush()

    def add_prior(self, path):
        for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
            status, _, rest = line.partition(" ")
            name, _, detail = rest.partition(": ")
            if status in self.STATUSES and name:
                self.add(status, name, detail)

    def summary(self):
        total = sum(self.counts.values())
        self.out.write(f"macos-check: {total} checks, {self.counts['PASS']} passed, {self.counts['FAIL']} failed, "
                       f"{self.counts['SKIP']} skipped\n")
        return 1 if self.counts["FAIL"] else 0


class Session:
    """The server over its standard input and output, one request at a time."""

    def __init__(self, argv):
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 0
        self.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                    "clientInfo": {"name": "macos-check", "version": "1"}})

    def request(self, method, params):
        self.next_id += 1
        line = json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        reply = json.loads(self.process.stdout.readline())
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']['message']}")
        return reply["result"]

    def call(self, tool, **arguments):
        """The tool's result; its first text, raised when the tool failed."""
        result = self.request("tools/call", {"name": tool, "arguments": arguments})
        texts = [item["text"] for item in result["content"] if item["type"] == "text"]
        if result.get("isError"):
            raise RuntimeError(f"{tool}: {texts[0] if texts else 'failed'}")
        return result

    def text(self, tool, **arguments):
        return next(item["text"] for item in self.call(tool, **arguments)["content"] if item["type"] == "text")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


class Window:
    """The check's window and what it reports: JSON lines in its log, read as they come."""

    def __init__(self, argv, folder):
        self.argv = argv
        self.log = pathlib.Path(folder, "window.log")
        self.log.touch()
        self.read_at = 0
        self.events = []
        self.process = subprocess.Popen([*argv, "show", str(self.log)])
        self.ready = self.wait_for(lambda e: e["event"] == "ready", timeout=15)

    def poll(self):
        with open(self.log, "rb") as log:
            log.seek(self.read_at)
            data = log.read()
        complete = data[:data.rfind(b"\n") + 1]
        self.read_at += len(complete)
        self.events += [json.loads(line) for line in complete.splitlines() if line.strip()]

    def wait_for(self, matches, timeout=EVENT_WAIT, since=0):
        """The first event from index `since` on that `matches` accepts, or None after `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            self.poll()
            found = next((e for e in self.events[since:] if matches(e)), None)
            if found is not None or time.monotonic() >= deadline:
                return found
            time.sleep(0.05)

    def mark(self):
        self.poll()
        return len(self.events)

    def text_after(self, since, expected):
        """`expected` once the document has held it since event `since`; else the last text it
        held since then (None when it did not change)."""
        event = self.wait_for(lambda e: e["event"] == "text" and e["text"] == expected, since=since)
        if event is not None:
            return expected
        texts = [e["text"] for e in self.events[since:] if e["event"] == "text"]
        return texts[-1] if texts else None

    def current_text(self):
        self.poll()
        texts = [e["text"] for e in self.events if e["event"] == "text"]
        return texts[-1] if texts else ""

    def ask(self, *command):
        return subprocess.run([*self.argv, *command], capture_output=True, text=True, timeout=30)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def centre(rect):
    x, y, w, h = rect
    return x + w / 2, y + h / 2


class Checks:
    def __init__(self, session, window, report):
        self.session = session
        self.window = window
        self.report = report
        self.shot_info = None

    def to_pixels(self, x, y):
        """Global points to pixels of the latest screenshot."""
        if self.shot_info is None:  # the screenshot check was left out: a screenshot for the mapping
            self.shot_info = json.loads(self.session.call("screenshot")["content"][1]["text"])
        info = self.shot_info
        per_point = info["width"] / info["screen_size"][0]
        return ((x - info["screen_origin"][0]) * per_point, (y - info["screen_origin"][1]) * per_point)

    def screenshot(self):
        result = self.session.call("screenshot")
        image, info = result["content"][0], json.loads(result["content"][1]["text"])
        self.shot_info = info
        width, height, pixel = decode_png(base64.b64decode(image["data"]))
        x, y, w, h = self.window.ready["pad"]
        inside = []
        for fx in (0.25, 0.5, 0.75):
            for fy in (0.25, 0.5, 0.75):
                px, py = self.to_pixels(x + w * fx, y + h * fy)
                inside.append(pixel(int(px), int(py)))
        off = [c for c in inside if any(abs(a - b) > COLOUR_MARGIN for a, b in zip(c, PAD_COLOUR))]
        if off:
            return "FAIL", f"{len(off)} of {len(inside)} pad pixels are not {PAD_COLOUR}: {off[:3]} ({width}x{height})"
        return "PASS", f"{width}x{height}, the pad is {PAD_COLOUR} within {COLOUR_MARGIN}"

    def mouse_events(self, since, kinds):
        found = []
        for kind in kinds:
            event = self.window.wait_for(lambda e, k=kind: e["event"] == "mouse" and e["kind"] == k, since=since)
            if event is None:
                return None, f"no mouse {kind} arrived"
            found.append(event)
        return found, ""

    def click(self):
        target = centre(self.window.ready["pad"])
        since = self.window.mark()
        self.session.call("click", **dict(zip("xy", self.to_pixels(*target))))
        events, why = self.mouse_events(since, ("down", "up"))
        if events is None:
            return "FAIL", why
        far = [e for e in events if abs(e["x"] - target[0]) > 1.5 or abs(e["y"] - target[1]) > 1.5]
        if far:
            return "FAIL", f"the click arrived at {[(e['x'], e['y']) for e in far]}, not {target}"
        return "PASS", f"down and up at {target} points"

    def drag(self):
        x, y, w, h = self.window.ready["pad"]
        start, end = (x + w * 0.2, y + h * 0.5), (x + w * 0.8, y + h * 0.5)
        since = self.window.mark()
        (x1, y1), (x2, y2) = self.to_pixels(*start), self.to_pixels(*end)
        self.session.call("drag", x1=x1, y1=y1, x2=x2, y2=y2)
        events, why = self.mouse_events(since, ("down", "dragged", "up"))
        if events is None:
            return "FAIL", why
        down, _, up = events
        if abs(down["x"] - start[0]) > 1.5 or abs(up["x"] - end[0]) > 1.5:
            return "FAIL", f"pressed at {down['x']}, released at {up['x']}; expected {start[0]} and {end[0]}"
        return "PASS", f"pressed at {start}, dragged, released at {end}"

    def list_windows(self):
        windows = json.loads(self.session.text("list_windows"))["windows"]
        ours = [w for w in windows if w["title"] == WINDOW_TITLE]
        if not ours:
            return "FAIL", f"not among {len(windows)} windows: {[w['title'] for w in windows][:8]}"
        w = ours[0]
        frame = self.window.ready["frame"]
        if any(abs(a - b) > 1 for a, b in zip((w["x"], w["y"], w["width"], w["height"]), frame)):
            return "FAIL", f"listed at {w['x']},{w['y']} {w['width']}x{w['height']}, the window is at {frame}"
        return "PASS", f"listed with its title and bounds, {len(windows)} windows in all"

    def focus_window(self):
        since = self.window.mark()
        reply = self.session.text("focus_window", title=WINDOW_TITLE)
        if not reply.startswith("focused window"):
            return "FAIL", reply
        if self.window.wait_for(lambda e: e["event"] == "active", since=since, timeout=10) is None:
            return "FAIL", f"{reply!r}, but the window's application did not become active"
        return "PASS", reply

    def click_text_area(self):
        self.session.call("click", **dict(zip("xy", self.to_pixels(*centre(self.window.ready["text_area"])))))

    def select_source(self, source):
        """Why `source` cannot be the input source, or None once it is."""
        answer = self.window.ask("input-source", source)
        if answer.returncode == 3:
            return f"{source} is not enabled (System Settings > Keyboard > Text Input)"
        if answer.returncode != 0:
            return f"{source} could not be selected: {answer.stderr.strip()}"
        return None

    def empty_document(self, source):
        """Clicks into the text area, selects `source`, selects everything and deletes it. A
        SKIP or FAIL result when that cannot be done, None once the document is empty."""
        self.click_text_area()
        why = self.select_source(source)
        if why:
            return "SKIP", why
        if self.window.current_text() == "":
            return None
        since = self.window.mark()
        self.session.call("key", combo="cmd+a")
        self.session.call("key", combo="backspace")
        left = self.window.text_after(since, "")
        if left != "":
            return "FAIL", f"the document could not be emptied: {left!r}"
        return None

    def type_with(self, source):
        def check():
            if not_ready := self.empty_document(source):
                return not_ready
            since = self.window.mark()
            self.session.call("type", text=TEXT)
            arrived = self.window.text_after(since, TEXT)
            if arrived != TEXT:
                return "FAIL", f"the document holds {arrived!r}"
            return "PASS", f"the document holds exactly {TEXT!r}"
        return check

    def copy_under_2set(self):
        self.click_text_area()
        why = self.select_source(KOREAN_2SET)
        if why:
            return "SKIP", why
        document = self.window.current_text()
        if not document:
            return "SKIP", "the document is empty: the 2-Set typing check did not leave its text"
        self.session.call("key", combo="cmd+a")
        self.session.call("key", combo="cmd+c")
        deadline = time.monotonic() + EVENT_WAIT
        while True:
            copied = self.window.ask("pasteboard").stdout
            if copied == document or time.monotonic() >= deadline:
                break
            time.sleep(0.1)
        if copied != document:
            return "FAIL", f"the pasteboard holds {copied!r}, the document {document!r}"
        return "PASS", "cmd+a then cmd+c copied the whole document"

    def key_event(self, combo, code, shifted, typed):
        def check():
            if not_ready := self.empty_document(US):
                return not_ready
            since = self.window.mark()
            self.session.call("key", combo=combo)
            event = self.window.wait_for(lambda e: e["event"] == "key", since=since)
            text = self.window.text_after(since, typed)
            if event is None:
                return "FAIL", "no key event arrived"
            problems = []
            if event["code"] != code:
                problems.append(f"key code {event['code']}, not {code}")
            if bool(event["flags"] & SHIFT_FLAG) != shifted:
                problems.append("with Shift" if not shifted else "without Shift")
            if text != typed:
                problems.append(f"the document holds {text!r}, not {typed!r}")
            if problems:
                return "FAIL", "; ".join(problems)
            return "PASS", f"key code {code}{' with Shift' if shifted else ''}, {typed!r} typed"
        return check

    def key_zero_after_text(self):
        self.session.call("type", text="x")
        time.sleep(0.5)  # the window server's key state is read, not an event: let it settle
        state = json.loads(self.window.ask("key-state", "0").stdout)
        if state["hid"] or state["session"]:
            return "FAIL", f"key code 0 (A) counts as held after a string event: {state}"
        return "PASS", "key code 0 is up after a string event"

    def all(self):
        return [
            ("screenshot", self.screenshot),
            ("click", self.click),
            ("drag", self.drag),
            ("list_windows", self.list_windows),
            ("focus_window", self.focus_window),
            ("type with U.S.", self.type_with(US)),
            ("type with 2-Set", self.type_with(KOREAN_2SET)),
            ("cmd+a and cmd+c with 2-Set", self.copy_under_2set),
            ("key ?", self.key_event("?", SLASH_KEY, True, "?")),
            ("key 1", self.key_event("1", ONE_KEY, False, "1")),
            ("key /", self.key_event("/", SLASH_KEY, False, "/")),
            ("key code 0 after typing", self.key_zero_after_text),
        ]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", help="the server's argument vector")
    parser.add_argument("--window", help="the window program's argument vector")
    parser.add_argument("--prior", help="a file of earlier result lines")
    parser.add_argument("--only", help="comma-separated names of the checks to run")
    parser.add_argument("--report-only", action="store_true", help="print the earlier results and the summary")
    args = parser.parse_args(argv)
    if not args.report_only and not (args.server and args.window):
        parser.error("--server and --window are needed for a session")

    report = Report()
    if args.prior:
        report.add_prior(args.prior)
    if args.report_only:
        return report.summary()
    with tempfile.TemporaryDirectory() as folder:
        window = Window(shlex.split(args.window), folder)
        session = None
        try:
            if window.ready is None:
                report.add("FAIL", "window", "the check window did not open")
                return report.summary()
            report.add("PASS", "window", f"open at {window.ready['frame']}")
            session = Session(shlex.split(args.server))
            checks = Checks(session, window, report)
            wanted = set(args.only.split(",")) if args.only else None
            for name, check in checks.all():
                if wanted is not None and name not in wanted:
                    continue
                try:
                    status, detail = check()
                except Exception as error:  # a failed tool or a broken reply fails this check only
                    status, detail = "FAIL", f"{type(error).__name__}: {error}"
                report.add(status, name, detail)
        finally:
            if session is not None:
                session.close()
            window.close()
    return report.summary()


if __name__ == "__main__":
    sys.exit(main())
