"""A soak: one server process answers 20,000 mixed requests (100,000 with ZELVAN_SOAK=long),
each reply checked, and its resident memory stops growing. Under the sanitizer build the same
run is the leak check of a long session (LeakSanitizer reports at exit, which fails the run).
Longer runs are tests/process/soak.py by hand."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak  # noqa: E402

BINARY = None


class Soak(unittest.TestCase):
    def test_mixed_requests_in_one_process(self):
        result = soak.soak(BINARY, 100_000 if soak.long_form() else 20_000)
        self.assertEqual(result["exit"], 0, result["stderr"][-3000:])
        self.assertEqual(result["stderr"], b"")
        if not soak.sanitized(BINARY):
            # After the first requests have sized the buffers, nothing more is kept.
            settled = dict(result["rss"])[5000]
            self.assertLessEqual(result["rss"][-1][1], settled + 256, result["rss"])


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
