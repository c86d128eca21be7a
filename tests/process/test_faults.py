"""Faults a client can cause on the real binary: it stops reading in the middle of a large
reply, sends a 200 MB line or million-element arrays, or sends a line that is not UTF-8 after
a long session. Each time: the replies already promised arrive whole, and the process ends
(or goes on) as it should, with status 0."""
import os
import subprocess
import sys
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


class HugeInput(unittest.TestCase):
    def test_a_200_megabyte_line_is_answered_and_the_session_goes_on(self):
        blob = b"a" * (200 << 20)
        good = b'{"id":1,"method":"ping","params":{"blob":"' + blob + b'"}}\n'
        unterminated = b'{"id":2,"method":"ping","params":"' + blob + b"\n"
        r = run(good + unterminated + b'{"id":3,"method":"ping"}\n')
        self.assertEqual(r.returncode, 0)
        first, second, third = r.stdout.splitlines(keepends=True)
        self.assertEqual(first, PING_REPLY % 1)
        column = len(unterminated) - 1
        self.assertEqual(second, b'{"error":{"code":-32700,"message":"parse error: EOF while parsing a string at '
                                 b'line 1 column %d"},"id":null,"jsonrpc":"2.0"}\n' % column)
        self.assertEqual(third, PING_REPLY % 3)

    def test_million_element_arrays(self):
        n = 1_000_000
        # A million requests in one batch take the unoptimised sanitizer build most of a
        # minute; there a tenth of them shows the same.
        requests = n // 10 if soak.sanitized(BINARY) else n
        batch = b"[" + b",".join(b'{"id":%d,"method":"ping"}' % i for i in range(requests)) + b"]\n"
        ones = b",".join(b"1" for _ in range(n))
        move = b'{"id":1,"method":"tools/call","params":{"name":"move","arguments":{"x":[' + ones + b'],"y":2}}}\n'
        ids = b'{"id":[' + ones + b'],"method":"ping"}\n'
        r = run(batch + move + ids)
        self.assertEqual(r.returncode, 0)
        replies, move_reply, id_reply = r.stdout.splitlines(keepends=True)
        self.assertEqual(replies, b"[" + b",".join(PING_REPLY.rstrip() % i for i in range(requests)) + b"]\n")
        self.assertEqual(move_reply, b'{"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"missing number argument '
                                     b'`x`","type":"text"}],"isError":true}}\n')
        self.assertEqual(id_reply, b'{"id":[' + ones + b'],"jsonrpc":"2.0","result":{}}\n')


class MemoryAfterHugeInput(unittest.TestCase):
    def test_the_memory_of_a_huge_line_or_batch_is_given_back(self):
        if soak.sanitized(BINARY):
            self.skipTest("the sanitizer keeps freed memory on purpose")
        server = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(server.wait, 30)
        self.addCleanup(server.stdin.close)
        huge_line = b'{"id":1,"method":"ping","params":{"blob":"' + b"a" * (200 << 20) + b'"}}\n'
        huge_batch = b"[" + b",".join([b'{"id":1,"method":"ping"}'] * 300_000) + b"]\n"
        for request in (huge_line, huge_batch):
            server.stdin.write(request + b'{"id":1,"method":"ping"}\n')
            server.stdin.flush()
            server.stdout.readline()
            self.assertEqual(server.stdout.readline(), PING_REPLY % 1)
            with open(f"/proc/{server.pid}/status") as status:
                rss_kib = next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))
            self.assertLess(rss_kib, 64 * 1024, "resident memory stays high after a huge request")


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
