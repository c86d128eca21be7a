"""Faults a client can cause on the real binary: it stops reading in the middle of a large
reply, sends a 200 MB line or million-element arrays, or sends a line that is not UTF-8 after
a long session. Each time: the replies already promised arrive whole, and the process ends
(or goes on) as it should, with status 0."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak  # noqa: E402

BINARY = None
PING_REPLY = b'{"id":%d,"jsonrpc":"2.0","result":{}}\n'


def run(stdin, timeout=300):
    return subprocess.run([BINARY], input=stdin, capture_output=True, timeout=timeout)


class ClientStopsReading(unittest.TestCase):
    def test_closing_the_output_mid_reply_ends_the_server_quietly(self):
        # A batch of 3,000 tools/list requests is answered with one line of about 9 MB: far
        # more than a pipe holds, so the server is still writing it when the client leaves.
        server = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        server.stdin.write(b'{"id":1,"method":"ping"}\n')
        server.stdin.flush()
        self.assertEqual(server.stdout.readline(), PING_REPLY % 1)
        batch = b"[" + b",".join(b'{"id":%d,"method":"tools/list"}' % i for i in range(3000)) + b"]\n"
        server.stdin.write(batch + b'{"id":2,"method":"ping"}\n')
        server.stdin.flush()
        self.assertTrue(server.stdout.read(100_000).startswith(b'[{"id":0,"jsonrpc":"2.0","result":{"tools":['))
        server.stdout.close()
        self.assertEqual(server.wait(timeout=60), 0)
        self.assertEqual(server.stderr.read(), b"")
        server.stderr.close()
        server.stdin.close()


LINE_LIMIT = 1 << 20
TOO_LONG = (b'{"error":{"code":-32700,"message":"parse error: message too long: more than 1048576 bytes in '
            b'one line"},"id":null,"jsonrpc":"2.0"}\n')


def peak_kib(pid):
    return soak.rss_kib(pid, "VmHWM")


def memory_limit_kib(limit_kib):
    """A memory check's limit. Where /proc exists (Linux) it stands as written: the server
    starts at about 2.5 MB there. On macOS the server starts larger, having loaded AppKit and
    connected to the window server, so the limit is the same amount above the size a server
    has once it has answered a ping."""
    if os.path.exists("/proc/self/status"):
        return limit_kib
    server = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    server.stdin.write(b'{"id":1,"method":"ping"}\n')
    server.stdin.flush()
    server.stdout.readline()
    start_kib = soak.rss_kib(server.pid)
    server.stdin.close()
    server.wait(timeout=30)
    server.stdout.close()
    return start_kib + limit_kib


class HugeInput(unittest.TestCase):
    def test_a_200_megabyte_line_gets_one_error_and_the_session_goes_on(self):
        blob = b"a" * (200 << 20)
        good = b'{"id":1,"method":"ping","params":{"blob":"' + blob + b'"}}\n'
        unterminated = b'{"id":2,"method":"ping","params":"' + blob + b"\n"
        r = run(good + unterminated + b'{"id":3,"method":"ping"}\n')
        self.assertEqual((r.returncode, r.stdout), (0, TOO_LONG + TOO_LONG + PING_REPLY % 3))

    def test_a_line_that_never_ends_is_refused_once_in_constant_memory(self):
        with open("/dev/zero", "rb") as zeros:
            server = subprocess.Popen([BINARY], stdin=zeros, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(server.stdout.readline(), TOO_LONG)
        time.sleep(1)  # a few hundred megabytes of zeros go by
        self.assertLess(peak_kib(server.pid), memory_limit_kib(64 * 1024))
        server.terminate()
        self.assertEqual(server.wait(timeout=10), 0)
        server.stdout.close()
        server.stderr.close()

    def test_arrays_as_large_as_a_line_holds(self):
        requests = 36_000  # about 1 MB of pings in one batch
        batch = b"[" + b",".join(b'{"id":%d,"method":"ping"}' % i for i in range(requests)) + b"]\n"
        self.assertLess(len(batch), LINE_LIMIT)
        ones = b",".join(b"1" for _ in range(500_000))[:-2]  # just under the limit as a move's x
        move = b'{"id":1,"method":"tools/call","params":{"name":"move","arguments":{"x":[' + ones + b'],"y":2}}}\n'
        ids = b'{"id":[' + ones[:-40] + b'],"method":"ping"}\n'
        r = run(batch + move + ids)
        self.assertEqual(r.returncode, 0)
        replies, move_reply, id_reply = r.stdout.splitlines(keepends=True)
        self.assertEqual(replies, b"[" + b",".join(PING_REPLY.rstrip() % i for i in range(requests)) + b"]\n")
        self.assertEqual(move_reply, b'{"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"missing number argument '
                                     b'`x`","type":"text"}],"isError":true}}\n')
        self.assertEqual(id_reply, b'{"id":[' + ones[:-40] + b'],"jsonrpc":"2.0","result":{}}\n')


class MemoryOfLargeRequests(unittest.TestCase):
    def test_a_batch_streams_its_replies_and_memory_is_given_back(self):
        if soak.sanitized(BINARY):
            self.skipTest("the sanitizer keeps freed memory on purpose")
        server = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(server.wait, 30)
        self.addCleanup(server.stdin.close)
        # About 27,000 tools/list replies of 3 KB each: 80 MB if the batch were answered whole.
        limit = memory_limit_kib(48 * 1024)
        lists = b"[" + b",".join([b'{"id":1,"method":"tools/list"}'] * 27_000) + b"]\n"
        huge_line = b'{"id":1,"method":"ping","params":{"blob":"' + b"a" * (200 << 20) + b'"}}\n'
        for request in (lists, huge_line):
            self.assertLess(len(request) if request is lists else 0, LINE_LIMIT)
            server.stdin.write(request + b'{"id":1,"method":"ping"}\n')
            server.stdin.flush()
            server.stdout.readline()
            self.assertEqual(server.stdout.readline(), PING_REPLY % 1)
            self.assertLess(peak_kib(server.pid), limit, "a large request held its replies")


class InvalidUtf8LateInASession(unittest.TestCase):
    def test_every_earlier_reply_arrives_and_nothing_after_is_read(self):
        mix = soak.Mix(with_display=False, seed=11)
        lines, checks = [], []
        for _ in range(5000):
            _, line, check = mix.next()
            lines.append(line.encode())
            if check is not None:
                checks.append(check)
        stdin = b"\n".join(lines) + b'\n{"id":1,"method":"\xed\xa0\x80"}\n{"id":2,"method":"ping"}\n'
        r = run(stdin)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, b"zelvan-desktop: stdin error: stream did not contain valid UTF-8\n")
        replies = r.stdout.decode().splitlines()
        self.assertEqual(len(replies), len(checks))
        for reply, check in zip(replies, checks):
            check(reply)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
