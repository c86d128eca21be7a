"""A soak on an X server: 5,000 mixed requests (25,000 with ZELVAN_SOAK=long) with screenshots
and pointer moves among them, each reply checked; resident memory stops growing and nothing
stays pressed."""

import os
import sys
import unittest

import xsession
from xsession import Probe, XServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import soak  # noqa: E402


class SoakOnX(unittest.TestCase):
    def test_mixed_requests_with_screenshots_and_moves(self):
        with XServer("1280x800") as x, Probe(xsession.probe_binary(), x, title="soak", geometry="1280x800+0+0",
                                             pattern=True) as probe:
            result = soak.soak(xsession.SERVER_BINARY, 25_000 if soak.long_form() else 5_000, env=x.env())
            self.assertEqual(result["exit"], 0, result["stderr"][-3000:])
            self.assertGreater(len(result["kinds"]["screenshot"]), 50)
            self.assertGreater(len(result["kinds"]["move"]), 200)
            if not soak.sanitized(xsession.SERVER_BINARY):
                settled = dict(result["rss"])[2000]
                self.assertLessEqual(result["rss"][-1][1], settled + 256, result["rss"])
            state = probe.state()
            self.assertEqual((state["keys_down"], state["mask"] & 0x1FFF), ([], 0), state)


if __name__ == "__main__":
    xsession.main()
