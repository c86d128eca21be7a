#!/usr/bin/env python3
"""One server process answers many mixed requests; every reply is checked, the time of each
request and the server's resident memory are recorded. With DISPLAY set, screenshots and
pointer moves join the mix. Used by test_soak.py and tests/e2e/test_soak_x11.py (more requests
with ZELVAN_SOAK=long); by hand for any length (DISPLAY naming a running X server, or not set):

    python3 tests/process/soak.py build/zelvan-desktop --requests 100000
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import time

PING = '{"id":%d,"method":"ping"}'
PONG = '{"id":%d,"jsonrpc":"2.0","result":{}}'


def long_form():
    """Whether the soak tests run their long form (ZELVAN_SOAK=long), as in the long runs; the
    test command runs the short one."""
    return os.environ.get("ZELVAN_SOAK") == "long"


def sanitized(binary):
    """Whether the binary carries AddressSanitizer (slower, and its quarantine keeps freed memory)."""
    with open(binary, "rb") as f:
        return b"__asan_init" in f.read()


def rss_kib(pid, field="VmRSS"):
    """The resident size in KiB, or with field="VmHWM" its peak. Where there is no /proc (macOS),
    ps gives the current size for both: a weaker check of the peak, but the same of growth."""
    if not os.path.exists(f"/proc/{pid}/status"):
        return int(subprocess.run(["ps", "-o", "rss=", "-p", str(pid)], capture_output=True, text=True,
                                  check=True).stdout.strip())
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError("no " + field)


class Mix:
    """Request lines and what their replies must be. Each maker returns (line, check), where
    check(reply_text) raises on a wrong reply, or check is None when no reply is due."""

    def __init__(self, with_display, seed=7):
        self.rng = random.Random(seed)
        self.next_id = 0
        kinds = [("ping", 25, self.ping), ("tools/list", 8, self.tools_list),
                 ("permissions", 10, self.permissions), ("bad json", 10, self.bad_json),
                 ("unknown method", 8, self.unknown_method), ("batch", 10, self.batch),
                 ("invalid request", 5, self.invalid_request), ("notification", 5, self.notification),
                 ("client response", 4, self.client_response), ("unknown tool", 5, self.unknown_tool),
                 ("tool failure", 5, self.tool_failure)]
        if with_display:
            kinds += [("screenshot", 2, self.screenshot), ("move", 8, self.move)]
        self.kinds = kinds
        self.weights = [w for _, w, _ in kinds]

    def take_id(self):
        self.next_id += 1
        return self.next_id

    def next(self):
        name, _, make = self.rng.choices(self.kinds, self.weights)[0]
        return (name, *make())

    @staticmethod
    def exact(expected):
        def check(reply):
            if reply != expected:
                raise AssertionError(f"expected {expected}\n got {reply[:300]}")
        return check

    @classmethod
    def error(cls, code, message, request_id):
        """A check for the exact error reply to the request with that id (a number, or "null")."""
        return cls.exact('{"error":{"code":%d,"message":"%s"},"id":%s,"jsonrpc":"2.0"}'
                         % (code, message, request_id))

    def ping(self):
        i = self.take_id()
        return PING % i, self.exact(PONG % i)

    def tools_list(self):
        i = self.take_id()

        def check(reply):
            tools = json.loads(reply)["result"]["tools"]
            assert len(tools) == 11 and tools[0]["name"] == "screenshot", reply[:200]
        return '{"id":%d,"method":"tools/list"}' % i, check

    def permissions(self):
        i = self.take_id()

        def check(reply):
            result = json.loads(reply)["result"]
            assert "isError" not in result, reply
            assert json.loads(result["content"][0]["text"])["requested"] is False
        return '{"id":%d,"method":"tools/call","params":{"name":"permissions"}}' % i, check

    def bad_json(self):
        line, message = self.rng.choice([
            ('{', "EOF while parsing an object at line 1 column 1"),
            ("[1,2", "EOF while parsing a list at line 1 column 4"),
            ('{"a":tru}', "expected ident at line 1 column 9"),
            ("{} x", "trailing characters at line 1 column 4"),
        ])
        return line, self.error(-32700, "parse error: " + message, "null")

    def unknown_method(self):
        i = self.take_id()
        return '{"id":%d,"method":"resources/list"}' % i, self.error(-32601, "method not found: resources/list", i)

    def batch(self):
        elements, replies = [], []
        for _ in range(self.rng.randint(1, 6)):
            if self.rng.random() < 0.3:
                elements.append('{"method":"notifications/progress"}')
            else:
                i = self.take_id()
                elements.append(PING % i)
                replies.append(PONG % i)
        line = "[" + ",".join(elements) + "]"
        return line, (self.exact("[" + ",".join(replies) + "]") if replies else None)

    def invalid_request(self):
        i = self.take_id()
        return '{"id":%d}' % i, self.error(-32600, "invalid request", i)

    def notification(self):
        return '{"jsonrpc":"2.0","method":"notifications/initialized"}', None

    def client_response(self):
        return '{"id":%d,"result":{}}' % self.take_id(), None

    def unknown_tool(self):
        i = self.take_id()
        return ('{"id":%d,"method":"tools/call","params":{"name":"Screenshot"}}' % i,
                self.error(-32602, "unknown tool: Screenshot", i))

    def tool_failure(self):
        i = self.take_id()
        return ('{"id":%d,"method":"tools/call","params":{"name":"key","arguments":{"combo":"  "}}}' % i,
                self.exact('{"id":%d,"jsonrpc":"2.0","result":{"content":[{"text":"empty key combo",'
                           '"type":"text"}],"isError":true}}' % i))

    def screenshot(self):
        i = self.take_id()

        def check(reply):
            content = json.loads(reply)["result"]["content"]
            assert [c["type"] for c in content] == ["image", "text"], reply[:300]
        return '{"id":%d,"method":"tools/call","params":{"name":"screenshot"}}' % i, check

    def move(self):
        i = self.take_id()
        x, y = self.rng.randint(0, 1000), self.rng.randint(0, 700)

        def check(reply):
            text = json.loads(reply)["result"]["content"][0]["text"]
            assert text.startswith("moved to screen ("), text
        return ('{"id":%d,"method":"tools/call","params":{"name":"move","arguments":{"x":%d,"y":%d}}}' % (i, x, y),
                check)


def soak(binary, requests, wrapper=(), env=None, sample_every=1000):
    """Returns {"kinds": {name: [seconds...]}, "rss": [(requests done, KiB)], "exit": code,
    "stderr": bytes}. `wrapper` is an argument vector put before the binary (valgrind ...)."""
    env = dict(os.environ) if env is None else env
    mix = Mix(with_display=bool(env.get("DISPLAY")))
    server = subprocess.Popen([*wrapper, binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=env)
    kinds, rss = {}, []
    try:
        for n in range(1, requests + 1):
            name, line, check = mix.next()
            started = time.perf_counter()
            server.stdin.write(line.encode() + b"\n")
            server.stdin.flush()
            if check is not None:
                reply = server.stdout.readline()
                if not reply:
                    raise AssertionError(f"server ended at request {n}: {server.stderr.read()[:500]}")
                check(reply.decode().rstrip("\n"))
            kinds.setdefault(name, []).append(time.perf_counter() - started)
            if n % sample_every == 0 or n == requests:
                rss.append((n, rss_kib(server.pid)))
        server.stdin.close()
        code = server.wait(timeout=120)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
        stderr = server.stderr.read()
        server.stdout.close()
        server.stderr.close()
    return {"kinds": kinds, "rss": rss, "exit": code, "stderr": stderr}


def report(result):
    print(f"{'kind':16} {'count':>7} {'median ms':>10} {'p99 ms':>8} {'max ms':>8}")
    for name, times in sorted(result["kinds"].items()):
        times = sorted(times)
        p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
        print(f"{name:16} {len(times):7} {statistics.median(times) * 1e3:10.3f} {p99 * 1e3:8.3f} "
              f"{times[-1] * 1e3:8.3f}")
    rss = result["rss"]
    print("RSS KiB at", ", ".join(f"{n}: {kib}" for n, kib in rss[:: max(1, len(rss) // 10)] + rss[-1:]))
    print("exit status", result["exit"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--requests", type=int, default=100_000)
    parser.add_argument("--wrapper", default="", help='e.g. "valgrind --leak-check=full --error-exitcode=9"')
    args = parser.parse_args()
    started = time.monotonic()
    result = soak(args.binary, args.requests, wrapper=args.wrapper.split())
    report(result)
    if result["stderr"]:
        print(result["stderr"].decode(errors="replace")[-3000:])
    print(f"{args.requests} requests in {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main()
