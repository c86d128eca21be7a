"""The X11 back end without an X server, and after the server comes back or is replaced."""

import os
import unittest

import xsession
from xsession import Driver, XServer


class Reconnect(unittest.TestCase):
    def test_fails_clearly_while_no_server_runs_and_recovers_when_one_starts(self):
        number = xsession.reserve_display_number()
        env = dict(os.environ, DISPLAY=f":{number}")
        cannot = f"cannot connect to X display :{number}"
        with Driver(xsession.driver_binary(), env) as driver:
            self.assertEqual(driver.attempt("ids"), (False, cannot))
            self.assertEqual(driver.attempt("displays"), (False, "cannot list displays: " + cannot))
            self.assertEqual(driver.attempt("windows"), (False, "cannot list windows: " + cannot))
            self.assertEqual(driver.attempt("capture 0 /dev/null"), (False, cannot))
            self.assertEqual(driver.attempt("front 4194304"), (False, "could not bring the app to the front"))
            self.assertEqual(driver.attempt("open"),
                             (False, f"simulating input failed: (no connection could be established: {cannot})"))

            with XServer("800x600", display_number=number):
                self.assertEqual(driver.run("ids"), [["id", "0"]])
                driver.run("open")
                driver.run("move 10 20")
                self.assertEqual(driver.run("pointer"), [["pointer", "10", "20"]])

            # The server is gone: the input back end opened on it fails to post, everything
            # else fails with the connection texts, and nothing ends the driver.
            ok, text = driver.attempt("ids")
            self.assertFalse(ok)
            self.assertIn(text, [cannot, f"lost the connection to X display :{number}"])
            self.assertEqual(driver.attempt("move 1 1"), (False, cannot))
            self.assertEqual(driver.attempt("ids"), (False, cannot))

            with XServer("1024x768", display_number=number):
                displays = driver.run("displays")
                self.assertEqual(displays[0][5:7], ["1024", "768"])
                driver.run("key Shift down")
                driver.run("move 30 40")
                self.assertEqual(driver.run("pointer"), [["pointer", "30", "40"]])
                driver.run("key Shift up")

    def test_without_a_display_name(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        with Driver(xsession.driver_binary(), env) as driver:
            self.assertEqual(driver.attempt("displays"),
                             (False, "cannot list displays: cannot connect to an X display: DISPLAY is not set or not valid"))


if __name__ == "__main__":
    xsession.main()
