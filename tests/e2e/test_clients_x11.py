"""The real-client scripts of tests/clients on an X session with a window manager and a
window: the screenshot must decode, the window list must show the window, and nothing may
be skipped."""

import os
import subprocess
import sys
import unittest

import xsession
from xsession import Probe, XServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import test_clients  # noqa: E402


class ClientsOnX(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        test_clients.ensure_node_modules()
        cls.x = XServer("1280x800")
        cls.wm = xsession.start_openbox(cls.x)
        cls.probe = Probe(xsession.probe_binary(), cls.x, title="client probe", geometry="600x400+50+60",
                          pattern=True)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.probe, cls.wm, cls.x):
            process.stop()

    def run_script(self, script, minimum_node=18):
        if test_clients.node_major() < minimum_node:
            self.skipTest(f"{script} needs Node.js {minimum_node} or newer")
        env = dict(self.x.env(), ZELVAN_EXPECT_WINDOW="client probe")
        r = subprocess.run(["node", script, os.path.abspath(xsession.SERVER_BINARY)], cwd=test_clients.CLIENTS,
                           env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, f"{r.stdout}\n{r.stderr}")
        self.assertIn("# fail 0", r.stdout)
        self.assertIn("# skipped 0", r.stdout, r.stdout)

    def test_sdk_client(self):
        self.run_script("sdk_client.test.mjs")

    def test_inspector_cli(self):
        self.run_script("inspector_cli.test.mjs", minimum_node=20)


if __name__ == "__main__":
    xsession.main()
