"""Real MCP clients against the binary: the official SDK client, the inspector's command-line
mode and the conformance suite's applicable server scenarios (scripts in tests/clients)."""
import fcntl
import os
import pathlib
import subprocess
import sys
import unittest

BINARY = None
CLIENTS = pathlib.Path(__file__).resolve().parent.parent / "clients"


def ensure_node_modules():
    """Installs the locked client packages when they are missing or older than the lock file.
    Several test processes may ask at once; a lock held on the lock file makes one of them do it."""
    lock_file = CLIENTS / "package-lock.json"
    with open(lock_file) as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        marker = CLIENTS / "node_modules" / ".package-lock.json"
        if marker.exists() and marker.stat().st_mtime >= lock_file.stat().st_mtime:
            return
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=CLIENTS,
                       check=True, timeout=600)


def run_node(script):
    # Without a display the screenshot cases skip themselves; with one (an end-to-end run)
    # they must pass. Here the environment decides nothing by accident.
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run(["node", script, BINARY], cwd=CLIENTS, env=env, capture_output=True,
                          text=True, timeout=300)


def node_major():
    version = subprocess.run(["node", "--version"], capture_output=True, text=True, check=True).stdout
    return int(version.lstrip("v").split(".")[0])


class RealClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        ensure_node_modules()

    def check_script(self, script, minimum_node=18):
        # The inspector and the conformance suite need Node.js 20 (Debian 12's own is 18).
        if node_major() < minimum_node:
            self.skipTest(f"{script} needs Node.js {minimum_node} or newer")
        r = run_node(script)
        self.assertEqual(r.returncode, 0, f"{script} failed:\n{r.stdout}\n{r.stderr}")
        self.assertIn("# fail 0", r.stdout)

    def test_sdk_client(self):
        self.check_script("sdk_client.test.mjs")

    def test_inspector_cli(self):
        self.check_script("inspector_cli.test.mjs", minimum_node=20)

    def test_conformance_server_scenarios(self):
        self.check_script("conformance.test.mjs", minimum_node=20)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
