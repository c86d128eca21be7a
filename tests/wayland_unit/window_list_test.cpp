#include "native/wayland/window_list.h"

#include <gtest/gtest.h>

namespace zelvan::wayland {
namespace {

// 2560x1600 at 0,0 (the primary) and 1280x800 right of it.
const std::vector<OutputRecord> kOutputs = {{"HEADLESS-1", {0, 0, 2560, 1600}, 2560, 1600, 0},
                                            {"HEADLESS-2", {2560, 0, 1280, 800}, 1280, 800, 0}};

// Announced oldest first: a terminal, then two probes of the same title, the newest active.
const std::vector<ToplevelInfo> kToplevels = {
    {1, "~", "foot", false, false, 3},
    {2, "probe", "zelvan-probe", false, false, 0},
    {3, "probe", "zelvan-probe", true, false, 5},
};

std::vector<std::uint32_t> ids(const WindowScan& scan) {
  std::vector<std::uint32_t> out;
  for (const WindowEntry& e : scan.entries) out.push_back(e.id);
  return out;
}

TEST(WindowList, LatestActivatedFirstThenNewestFirst) {
  const auto scan = list_windows(kToplevels, std::nullopt, kOutputs);
  EXPECT_EQ(ids(scan), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(scan.context.frontmost_window, 3u);
  EXPECT_EQ(scan.context.active_displays.size(), 2u);
  EXPECT_FALSE(scan.context.drops_small_windows);
  for (const WindowEntry& e : scan.entries) {
    EXPECT_FALSE(e.pid.has_value());
    EXPECT_FALSE(e.bounds.has_value());
  }
  // Without pids the active window alone is focused, and sizes stay 0.
  const auto records = build_window_records(scan.entries, scan.context);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].focused);
  EXPECT_FALSE(records[1].focused);
  EXPECT_EQ(records[2], (WindowRecord{"zelvan-probe", "probe", 2, 0, {0, 0, 0, 0}, false, false}));
}

TEST(WindowList, SwaysViewsAddPidGeometryAndFocusMatchedByAppAndTitleInTreeOrder) {
  const std::vector<SwayView> views = {
      {10, 501u, "zelvan-probe", "probe", {0, 0, 1280, 1600}, false},
      {11, 502u, "zelvan-probe", "probe", {1280, 0, 1280, 1600}, true},
      {12, 600u, "foot", "~", {2560, 0, 1280, 800}, false},
      {13, 700u, "XTerm", "xterm", {0, 0, 100, 100}, false},  // no toplevel of its own: not listed
  };
  const auto scan = list_windows(kToplevels, views, kOutputs);
  ASSERT_EQ(ids(scan), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_FALSE(scan.context.drops_small_windows);
  EXPECT_EQ(scan.context.frontmost_pid, 502);
  // The front-most toplevel takes the first unused view of its app and title.
  EXPECT_EQ(scan.entries[0].pid, 501u);
  EXPECT_EQ(scan.entries[1].pid, 600u);
  EXPECT_EQ(scan.entries[2].pid, 502u);
  const auto records = build_window_records(scan.entries, scan.context);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1], (WindowRecord{"foot", "~", 1, 600, {2560, 0, 1280, 800}, false, false}));
  EXPECT_TRUE(records[2].focused);
}

// sway tiles 200 windows of one client into 13-pixel columns; a toplevel whose view is not
// (or no longer) in the tree under its title has no geometry. Each is listed all the same.
TEST(WindowList, SqueezedTilesAndToplevelsWithoutAViewAreListed) {
  const std::vector<ToplevelInfo> toplevels = {
      {1, "many-0", "zelvan-many", false, false, 0},
      {2, "many-1", "zelvan-many", true, false, 1},
      {3, "renamed", "zelvan-many", false, false, 0},
  };
  const std::vector<SwayView> views = {
      {10, 501u, "zelvan-many", "many-0", {0, 0, 13, 1600}, false},
      {11, 501u, "zelvan-many", "many-1", {13, 0, 13, 1600}, true},
      {12, 501u, "zelvan-many", "old title", {26, 0, 1, 1}, false},
  };
  const auto scan = list_windows(toplevels, views, kOutputs);
  const auto records = build_window_records(scan.entries, scan.context);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (WindowRecord{"zelvan-many", "many-1", 2, 501, {13, 0, 13, 1600}, false, true}));
  EXPECT_EQ(records[1], (WindowRecord{"zelvan-many", "renamed", 3, 0, {0, 0, 0, 0}, false, false}));
  EXPECT_EQ(records[2], (WindowRecord{"zelvan-many", "many-0", 1, 501, {0, 0, 13, 1600}, false, true}));
}

TEST(WindowList, GeometryIsRelativeToThePrimaryOutput) {
  const std::vector<OutputRecord> outputs = {{"L", {-1280, 0, 1280, 800}, 1280, 800, 0},
                                             {"P", {0, 0, 1920, 1080}, 1920, 1080, 0}};
  const std::vector<ToplevelInfo> one = {{9, "t", "a", true, true, 1}};
  const std::vector<SwayView> views = {{1, 5u, "a", "t", {-1280, 0, 640, 400}, true}};
  const auto scan = list_windows(one, views, outputs);
  ASSERT_EQ(scan.entries.size(), 1u);
  EXPECT_EQ(scan.entries[0].bounds->x, -1280);
  EXPECT_EQ(scan.entries[0].on_screen, false);  // minimized
  EXPECT_EQ(scan.context.main_display->width, 1920);
}

}  // namespace
}  // namespace zelvan::wayland
