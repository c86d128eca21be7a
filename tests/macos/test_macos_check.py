"""The portable parts of scripts/macos-check.sh: its argument handling, and its MCP session
(scripts/macos_check.py) against a pretend Mac (fake_mac.py) that behaves, or shows one fault
each: every fault fails its own check and no other, one line per check, then the summary."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SCRIPT = ROOT / "scripts" / "macos-check.sh"
DRIVER = ROOT / "scripts" / "macos_check.py"
FAKE = pathlib.Path(__file__).resolve().parent / "fake_mac.py"

CHECKS = ["window", "screenshot", "click", "drag", "list_windows", "focus_window", "type with U.S.",
          "type with 2-Set", "cmd+a and cmd+c with 2-Set", "key ?", "key 1", "key /", "key code 0 after typing"]


def start_driver(folder, faults="", sources=None, extra=()):
    env = dict(os.environ, FAKE_MAC_STATE=str(pathlib.Path(folder, "state.json")), FAKE_MAC_FAULTS=faults)
    if sources is not None:
        env["FAKE_MAC_SOURCES"] = sources
    argv = [sys.executable, str(DRIVER), "--server", f"{sys.executable} {FAKE} server",
            "--window", f"{sys.executable} {FAKE} window", *extra]
    return subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish(driver):
    out, err = driver.communicate(timeout=300)
    lines = out.splitlines()
    statuses = {line.split(" ", 1)[1].split(":", 1)[0]: line.split(" ", 1)[0] for line in lines[:-1]}
    return driver.returncode, lines, statuses, err


class SessionAgainstAFakeMac(unittest.TestCase):
    def test_a_faithful_mac_passes_every_check(self):
        with tempfile.TemporaryDirectory() as folder:
            status, lines, statuses, err = finish(start_driver(folder))
        self.assertEqual(err, "")
        self.assertEqual(list(statuses), CHECKS)
        self.assertEqual(set(statuses.values()), {"PASS"}, "\n".join(lines))
        self.assertEqual(lines[-1], f"macos-check: {len(CHECKS)} checks, {len(CHECKS)} passed, 0 failed, 0 skipped")
        self.assertEqual(status, 0)
        self.assertIn("PASS type with 2-Set: the document holds exactly '안녕하세요 café 😀'", lines)

    def test_each_fault_fails_its_own_check(self):
        cases = {
            "keypad": {"key 1"},
            "no-shift": {"key ?"},
            "key-zero": {"key code 0 after typing"},
            "colour": {"screenshot"},
            "lost-emoji": {"type with U.S.", "type with 2-Set"},
        }
        with tempfile.TemporaryDirectory() as folder:
            # Each waits out its failing check's time limit: all at once.
            drivers = {}
            for fault in cases:
                os.mkdir(pathlib.Path(folder, fault))
                drivers[fault] = start_driver(pathlib.Path(folder, fault), faults=fault)
            results = {fault: finish(driver) for fault, driver in drivers.items()}
        for fault, failing in cases.items():
            status, lines, statuses, _ = results[fault]
            with self.subTest(fault=fault):
                self.assertEqual({name for name, s in statuses.items() if s == "FAIL"}, failing, "\n".join(lines))
                self.assertEqual(set(statuses.values()) - {"PASS", "FAIL"}, set())
                self.assertEqual(status, 1)
                self.assertRegex(lines[-1], rf"^macos-check: {len(CHECKS)} checks, \d+ passed, {len(failing)} failed")

    def test_a_missing_input_source_skips_its_checks(self):
        with tempfile.TemporaryDirectory() as folder:
            status, lines, statuses, _ = finish(start_driver(folder, sources="com.apple.keylayout.US"))
        self.assertEqual({name for name, s in statuses.items() if s == "SKIP"},
                         {"type with 2-Set", "cmd+a and cmd+c with 2-Set"}, "\n".join(lines))
        self.assertIn("SKIP type with 2-Set: com.apple.inputmethod.Korean.2SetKorean is not enabled "
                      "(System Settings > Keyboard > Text Input)", lines)
        self.assertEqual(status, 0)

    def test_earlier_results_and_a_chosen_few(self):
        with tempfile.TemporaryDirectory() as folder:
            prior = pathlib.Path(folder, "prior")
            prior.write_text("PASS build: ninja -C build\nFAIL unit and process tests: 2 of 900 failed\n")
            status, lines, statuses, _ = finish(start_driver(folder, extra=("--prior", str(prior),
                                                                             "--only", "key ?,list_windows")))
        self.assertEqual(lines[:2], ["PASS build: ninja -C build", "FAIL unit and process tests: 2 of 900 failed"])
        self.assertEqual(list(statuses), ["build", "unit and process tests", "window", "list_windows", "key ?"])
        self.assertEqual(lines[-1], "macos-check: 5 checks, 4 passed, 1 failed, 0 skipped")
        self.assertEqual(status, 1)


class ShellScript(unittest.TestCase):
    def run_script(self, *arguments):
        return subprocess.run(["bash", str(SCRIPT), *arguments], capture_output=True, text=True, timeout=60)

    def test_it_parses(self):
        self.assertEqual(subprocess.run(["bash", "-n", str(SCRIPT)]).returncode, 0)

    def test_arguments(self):
        usage = self.run_script("--help")
        self.assertEqual(usage.returncode, 0)
        self.assertTrue(usage.stdout.startswith("usage: scripts/macos-check.sh"), usage.stdout)
        for wrong in (["--bogus"], ["--build"], ["--only"]):
            with self.subTest(arguments=wrong):
                answer = self.run_script(*wrong)
                self.assertEqual(answer.returncode, 2)
                self.assertIn("usage: scripts/macos-check.sh", answer.stderr)

    @unittest.skipIf(sys.platform == "darwin", "this is the Mac it is made for")
    def test_elsewhere_it_says_it_needs_a_mac(self):
        answer = self.run_script()
        self.assertEqual(answer.returncode, 2)
        self.assertEqual(answer.stderr, "macos-check: this checks the macOS back end on a Mac; "
                                        f"this system is {os.uname().sysname}\n")


if __name__ == "__main__":
    unittest.main()
