"""list_windows and focus_window on a headless sway: foreign-toplevel's windows with the
pid, geometry and focus that sway's IPC adds."""

import json
import unittest

import wsession
import xsession


class WaylandWindows(unittest.TestCase):
    def setUp(self):
        self.sway, self.server = wsession.start_session(self)
        self.target = wsession.Probe(wsession.probe_binary(), self.sway, title="Zelvan Target Window")
        self.addCleanup(self.target.stop)
        self.other = wsession.Probe(wsession.probe_binary(), self.sway, title="another window")
        self.addCleanup(self.other.stop)
        # The newest window has the focus.
        wsession.wait_until(lambda: self.sway.view(title="another window")["focused"], 10, "the focus")

    def windows(self):
        return json.loads(self.server.text("list_windows"))["windows"]

    def test_list_windows_shows_each_probe_with_title_pid_geometry_and_focus(self):
        by_title = {w["title"]: w for w in self.windows()}
        target, other = by_title["Zelvan Target Window"], by_title["another window"]
        view = self.sway.view(title="Zelvan Target Window")
        self.assertEqual((target["app"], target["pid"], target["minimized"], target["focused"]),
                         ("zelvan-probe", self.target.ready["pid"], False, False))
        self.assertEqual((target["x"], target["y"], target["width"], target["height"]),
                         (view["rect"]["x"], view["rect"]["y"], view["rect"]["width"], view["rect"]["height"]))
        self.assertTrue(other["focused"])
        self.assertEqual(other["pid"], self.other.ready["pid"])
        self.assertNotEqual(target["id"], other["id"])
        # The ids stay the same from one list to the next.
        self.assertEqual({w["id"] for w in self.windows()}, {target["id"], other["id"]})

    def test_focus_window_by_title_in_another_letter_case_activates_it(self):
        target_id = next(w["id"] for w in self.windows() if w["title"] == "Zelvan Target Window")
        self.assertEqual(self.server.text("focus_window", title="  zelvan TARGET window "),
                         f"focused window {target_id} (zelvan-probe — Zelvan Target Window)")
        self.assertTrue(self.sway.view(title="Zelvan Target Window")["focused"])
        self.target.wait_for(lambda e: e["type"] == "focus_in")
        listed = self.windows()
        self.assertEqual((listed[0]["id"], listed[0]["focused"]), (target_id, True))

    def test_focus_window_by_id_and_back(self):
        ids = {w["title"]: w["id"] for w in self.windows()}
        self.server.text("focus_window", id=ids["Zelvan Target Window"])
        self.assertTrue(self.sway.view(title="Zelvan Target Window")["focused"])
        self.server.text("focus_window", id=ids["another window"])
        self.assertTrue(self.sway.view(title="another window")["focused"])
        self.assertEqual(self.windows()[0]["id"], ids["another window"])


class ManyWindowsOfOneClient(unittest.TestCase):
    """More windows than a tiled output gives 20 pixels each: sway squeezes 200 side by side
    into 13-pixel columns, and every one of them is still a window to list and to focus."""

    COUNT = 200

    def setUp(self):
        self.sway, self.server = wsession.start_session(self)
        self.probe = wsession.Probe(wsession.probe_binary(), self.sway, title="many", app_id="zelvan-many",
                                    windows=self.COUNT)
        self.addCleanup(self.probe.stop)
        wsession.wait_until(lambda: len(self.views()) == self.COUNT, 60, f"sway's tree to hold {self.COUNT} windows")

    def views(self):
        return {v["name"]: v for v in self.sway.views() if v.get("app_id") == "zelvan-many"}

    def listed(self):
        return [w for w in json.loads(self.server.text("list_windows"))["windows"] if w["app"] == "zelvan-many"]

    def test_each_window_is_listed_once_and_found_by_title(self):
        self.assertLess(min(v["rect"]["width"] for v in self.views().values()), 20)
        listed = self.listed()
        self.assertEqual(sorted(w["title"] for w in listed), sorted(f"many-{i}" for i in range(self.COUNT)))
        self.assertEqual(len({w["id"] for w in listed}), self.COUNT)
        self.assertEqual({w["pid"] for w in listed}, {self.probe.ready["pid"]})

        # Each has its own view's rectangle, once sway's layout has settled. The last column
        # gets what the 13-pixel ones leave, which sway lets go negative: a size stays >= 0.
        def geometry_matches():
            listed, views = self.listed(), self.views()
            return all((w["x"], w["y"], w["width"], w["height"]) ==
                       (r["x"], r["y"], max(r["width"], 0), max(r["height"], 0))
                       for w in listed for r in [views[w["title"]]["rect"]])

        wsession.wait_until(geometry_matches, 30, "each listed window to have its view's rectangle")
        ids = {w["title"]: w["id"] for w in listed}
        for title in ("many-0", "many-123", "many-199"):
            self.assertEqual(self.server.text("focus_window", title=title),
                             f"focused window {ids[title]} (zelvan-many — {title})")
            self.assertTrue(self.sway.view(title=title)["focused"], title)


if __name__ == "__main__":
    xsession.main()
