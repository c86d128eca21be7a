#include "native/window_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

namespace zelvan {

void PrintTo(const WindowRecord& r, std::ostream* os) {
  *os << "{app=\"" << r.app << "\" title=\"" << r.title << "\" id=" << r.id << " pid=" << r.pid
      << " x=" << r.x << " y=" << r.y << " w=" << r.width << " h=" << r.height
      << " minimized=" << r.minimized << " focused=" << r.focused << "}";
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

RawWindowEntry editor_window() {
  RawWindowEntry entry;
  entry.name = "notes.txt";
  entry.owner_name = "Editor";
  entry.sharing_state = 1;
  entry.number = 42;
  entry.owner_pid = 300;
  entry.bounds = RectD{10, 20, 800, 600};
  entry.is_onscreen = true;
  return entry;
}

WindowRecord editor_record() {
  WindowRecord r;
  r.app = "Editor";
  r.title = "notes.txt";
  r.id = 42;
  r.pid = 300;
  r.x = 10;
  r.y = 20;
  r.width = 800;
  r.height = 600;
  r.minimized = false;
  r.focused = true;  // frontmost pid 300 in the default context
  return r;
}

WindowContext default_context() {
  WindowContext context;
  context.active_displays = {RectD{0, 0, 1920, 1080}};
  context.main_display = RectD{0, 0, 1920, 1080};
  context.frontmost_pid = 300;
  return context;
}

std::vector<WindowRecord> build_one(const RawWindowEntry& entry,
                                    const WindowContext& context = default_context()) {
  return build_window_records({entry}, context);
}

struct EntryCase {
  const char* what;
  std::function<void(RawWindowEntry&)> edit;
  // Absent: the window is not listed.
  std::optional<std::function<void(WindowRecord&)>> expect;
};

void unchanged(WindowRecord&) {}

TEST(WindowRules, FiltersFallbacksAndConversionsOfOneEntry) {
  const std::vector<EntryCase> cases = {
      {"a plain application window", [](RawWindowEntry&) {}, unchanged},
      // Name and owner presence.
      {"no name entry", [](RawWindowEntry& e) { e.name.reset(); }, std::nullopt},
      {"empty name, named owner", [](RawWindowEntry& e) { e.name = ""; },
       [](WindowRecord& r) { r.title = ""; }},
      {"no owner entry", [](RawWindowEntry& e) { e.owner_name.reset(); }, std::nullopt},
      {"empty owner, named window", [](RawWindowEntry& e) { e.owner_name = ""; },
       [](WindowRecord& r) { r.app = ""; }},
      {"empty name and empty owner",
       [](RawWindowEntry& e) {
         e.name = "";
         e.owner_name = "";
       },
       std::nullopt},
      {"StatusIndicator of another owner",
       [](RawWindowEntry& e) { e.name = "StatusIndicator"; },
       [](WindowRecord& r) { r.title = "StatusIndicator"; }},
      // Sharing state.
      {"no sharing state", [](RawWindowEntry& e) { e.sharing_state.reset(); }, std::nullopt},
      {"sharing state 0", [](RawWindowEntry& e) { e.sharing_state = 0; }, std::nullopt},
      {"sharing state beyond 32 bits", [](RawWindowEntry& e) { e.sharing_state = kTwo32; },
       std::nullopt},
      {"sharing state -1 fits 32 bits", [](RawWindowEntry& e) { e.sharing_state = -1; },
       unchanged},
      {"sharing state 2", [](RawWindowEntry& e) { e.sharing_state = 2; }, unchanged},
      // Window number.
      {"no window number", [](RawWindowEntry& e) { e.number.reset(); }, std::nullopt},
      {"negative window number", [](RawWindowEntry& e) { e.number = -1; }, std::nullopt},
      {"window number beyond 32 bits", [](RawWindowEntry& e) { e.number = kTwo32; },
       std::nullopt},
      {"largest window number", [](RawWindowEntry& e) { e.number = kTwo32 - 1; },
       [](WindowRecord& r) { r.id = 4294967295u; }},
      {"window number 0", [](RawWindowEntry& e) { e.number = 0; },
       [](WindowRecord& r) { r.id = 0; }},
      // Size boundary.
      {"19 wide", [](RawWindowEntry& e) { e.bounds->width = 19; }, std::nullopt},
      {"19 high", [](RawWindowEntry& e) { e.bounds->height = 19; }, std::nullopt},
      {"19.99 wide truncates to 19", [](RawWindowEntry& e) { e.bounds->width = 19.99; },
       std::nullopt},
      {"20 by 20",
       [](RawWindowEntry& e) {
         e.bounds->width = 20;
         e.bounds->height = 20;
       },
       [](WindowRecord& r) {
         r.width = 20;
         r.height = 20;
       }},
      {"no bounds: size 0", [](RawWindowEntry& e) { e.bounds.reset(); }, std::nullopt},
      {"NaN width", [](RawWindowEntry& e) { e.bounds->width = kNaN; }, std::nullopt},
      {"negative width", [](RawWindowEntry& e) { e.bounds->width = -800; }, std::nullopt},
      // Saturating bounds.
      {"huge size saturates",
       [](RawWindowEntry& e) {
         e.bounds->width = 5e9;
         e.bounds->height = kInf;
       },
       [](WindowRecord& r) {
         r.width = 4294967295u;
         r.height = 4294967295u;
       }},
      {"fractional origin truncates toward zero",
       [](RawWindowEntry& e) {
         e.bounds->x = -10.7;
         e.bounds->y = 20.9;
       },
       [](WindowRecord& r) {
         r.x = -10;
         r.y = 20;
       }},
      {"origin beyond 32 bits saturates",
       [](RawWindowEntry& e) {
         e.bounds->x = -1e12;
         e.bounds->y = 3e9;
       },
       [](WindowRecord& r) {
         r.x = std::numeric_limits<std::int32_t>::min();
         r.y = std::numeric_limits<std::int32_t>::max();
       }},
      {"NaN origin gives 0",
       [](RawWindowEntry& e) {
         e.bounds->x = kNaN;
         e.bounds->y = kNaN;
       },
       [](WindowRecord& r) {
         r.x = 0;
         r.y = 0;
       }},
      // Owner pid fallbacks (the default context's frontmost pid is 300).
      {"no owner pid", [](RawWindowEntry& e) { e.owner_pid.reset(); },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
      {"negative owner pid", [](RawWindowEntry& e) { e.owner_pid = -300; },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
      {"owner pid beyond 32 bits", [](RawWindowEntry& e) { e.owner_pid = kTwo32 + 300; },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
  };
  for (const EntryCase& c : cases) {
    RawWindowEntry entry = editor_window();
    c.edit(entry);
    std::vector<WindowRecord> expected;
    if (c.expect) {
      expected.push_back(editor_record());
      (*c.expect)(expected.back());
    }
    EXPECT_EQ(build_one(entry), expected) << c.what;
  }
}

TEST(WindowRules, ExcludedOwnersMatchExactlyInCase) {
  for (const char* owner : {"Dock", "Spotlight", "Window Server", "WindowManager", "Control Center",
                            "SystemUIServer", "Notification Center"}) {
    RawWindowEntry entry = editor_window();
    entry.owner_name = owner;
    EXPECT_TRUE(build_one(entry).empty()) << owner;
  }
  for (const char* owner : {"dock", "DOCK", "window server", "Windowmanager", "control center",
                            "SystemUiServer", "notification Center", "Dock ", " Spotlight"}) {
    RawWindowEntry entry = editor_window();
    entry.owner_name = owner;
    ASSERT_EQ(build_one(entry).size(), 1u) << owner;
    EXPECT_EQ(build_one(entry)[0].app, owner);
  }
}

TEST(WindowRules, KeepsListOrderAndSkipsNullSlots) {
  RawWindowEntry first = editor_window();
  RawWindowEntry dropped = editor_window();
  dropped.number = 7;
  dropped.bounds->height = 5;
  RawWindowEntry second = editor_window();
  second.number = 43;
  second.name = "other.txt";
  const auto records =
      build_window_records({std::nullopt, first, dropped, std::nullopt, second}, default_context());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 42u);
  EXPECT_EQ(records[1].id, 43u);
  EXPECT_EQ(records[1].title, "other.txt");
}

// Attributes are looked up by id among the first-pass survivors, so the first entry with an
// id supplies them, and an entry the first pass skipped never does.
TEST(WindowRules, AttributesComeFromTheFirstSurvivingEntryWithTheId) {
  RawWindowEntry status = editor_window();
  status.name = "StatusIndicator";
  status.owner_name = "Window Server";
  RawWindowEntry shared_off = editor_window();
  shared_off.name = "hidden";
  shared_off.sharing_state = 0;
  RawWindowEntry real = editor_window();
  RawWindowEntry duplicate = editor_window();
  duplicate.name = "later twin";

  EXPECT_EQ(build_window_records({status, shared_off, real}, default_context()),
            std::vector<WindowRecord>{editor_record()});
  EXPECT_EQ(build_window_records({real, duplicate}, default_context()),
            (std::vector<WindowRecord>{editor_record(), editor_record()}));
}

struct MinimizedCase {
  const char* what;
  std::optional<bool> is_onscreen;
  RectD window;
  std::vector<RectD> active_displays;
  std::optional<RectD> main_display;
  bool minimized;
};

TEST(WindowRules, MinimizedWhenOffScreenAndNotFillingItsDisplay) {
  const RectD left{0, 0, 800, 600};
  const RectD right{800, 0, 2560, 1440};
  const std::vector<RectD> both = {left, right};
  const std::vector<MinimizedCase> cases = {
      {"on screen", true, {10, 10, 100, 100}, both, left, false},
      {"no on-screen entry", std::nullopt, {10, 10, 100, 100}, both, left, false},
      {"off screen, small", false, {10, 10, 100, 100}, both, left, true},
      {"off screen, exactly the display's size", false, {0, 0, 800, 600}, both, left, false},
      {"off screen, larger than the display", false, {-5, -5, 900, 700}, both, left, false},
      {"off screen, full width but short", false, {0, 0, 800, 599}, both, left, true},
      {"off screen, full height but narrow", false, {0, 0, 799, 600}, both, left, true},
      {"sizes compared after truncation", false, {0, 0, 799.9, 600}, both, left, true},
      // The display is the one holding the centre, not the main display.
      {"small on the second display, larger than the main one", false, {900, 0, 1000, 700},
       both, left, true},
      {"filling the second display", false, {800, 0, 2560, 1440}, both, left, false},
      // An earlier display that the window overlaps wins over the one holding its centre.
      {"overlapping the first display, centre on the second", false, {700, 0, 900, 600}, both,
       left, false},
      // A window that only touches a display's edge does not belong to it.
      {"touching the first display's right edge", false, {800, 0, 800, 600}, both, left, true},
      // Nowhere on an active display: the main display decides.
      {"outside every display, main display smaller", false, {5000, 5000, 900, 700}, both, left,
       false},
      {"outside every display, main display larger", false, {5000, 5000, 900, 700}, both, right,
       true},
      {"no active display list, main display", false, {10, 10, 100, 100}, {}, left, true},
      {"no display at all", false, {10, 10, 100, 100}, {}, std::nullopt, false},
  };
  for (const MinimizedCase& c : cases) {
    RawWindowEntry entry = editor_window();
    entry.is_onscreen = c.is_onscreen;
    entry.bounds = c.window;
    WindowContext context = default_context();
    context.active_displays = c.active_displays;
    context.main_display = c.main_display;
    const auto records = build_one(entry, context);
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(records[0].minimized, c.minimized) << c.what;
  }
}

TEST(WindowRules, FocusedByFrontmostProcessId) {
  struct FocusedCase {
    std::optional<std::int64_t> frontmost;
    std::optional<std::int64_t> owner;
    bool focused;
  };
  const std::vector<FocusedCase> cases = {
      {7, 7, true},
      {7, 8, false},
      {7, std::nullopt, false},
      {std::nullopt, 7, false},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, -7, true},  // an unreadable owner pid counts as unavailable
  };
  for (const FocusedCase& c : cases) {
    RawWindowEntry entry = editor_window();
    entry.owner_pid = c.owner;
    WindowContext context = default_context();
    context.frontmost_pid = c.frontmost;
    const auto records = build_one(entry, context);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].focused, c.focused)
        << "frontmost " << c.frontmost.value_or(-1) << ", owner " << c.owner.value_or(-1);
  }
}

TEST(WindowRules, EveryWindowOfTheFrontmostApplicationIsFocused) {
  RawWindowEntry a = editor_window();
  RawWindowEntry b = editor_window();
  b.number = 43;
  RawWindowEntry other = editor_window();
  other.number = 44;
  other.owner_pid = 301;
  const auto records = build_window_records({a, b, other}, default_context());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].focused);
  EXPECT_TRUE(records[1].focused);
  EXPECT_FALSE(records[2].focused);
}

}  // namespace
}  // namespace zelvan
