#include "native/window_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "support/window_examples.h"

namespace zelvan {
namespace {

using testing::default_context;
using testing::editor_record;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

WindowEntry editor_window() {
  WindowEntry entry;
  entry.id = 42;
  entry.title = "notes.txt";
  entry.app = "Editor";
  entry.pid = 300;
  entry.bounds = RectD{10, 20, 800, 600};
  entry.on_screen = true;
  return entry;
}

std::vector<WindowRecord> build_one(const WindowEntry& entry,
                                    const WindowContext& context = default_context()) {
  return build_window_records({entry}, context);
}

using EntryCase = testing::EntryCase<WindowEntry>;
using testing::unchanged;

TEST(WindowRules, FiltersFallbacksAndConversionsOfOneEntry) {
  const std::vector<EntryCase> cases = {
      {"a plain application window", [](WindowEntry&) {}, unchanged},
      // Title and app.
      {"empty title, named app", [](WindowEntry& e) { e.title = ""; },
       [](WindowRecord& r) { r.title = ""; }},
      {"empty app, titled window", [](WindowEntry& e) { e.app = ""; },
       [](WindowRecord& r) { r.app = ""; }},
      {"empty title and empty app",
       [](WindowEntry& e) {
         e.title = "";
         e.app = "";
       },
       std::nullopt},
      // Size boundary.
      {"19 wide", [](WindowEntry& e) { e.bounds->width = 19; }, std::nullopt},
      {"19 high", [](WindowEntry& e) { e.bounds->height = 19; }, std::nullopt},
      {"19.99 wide truncates to 19", [](WindowEntry& e) { e.bounds->width = 19.99; },
       std::nullopt},
      {"20 by 20",
       [](WindowEntry& e) {
         e.bounds->width = 20;
         e.bounds->height = 20;
       },
       [](WindowRecord& r) {
         r.bounds.width = 20;
         r.bounds.height = 20;
       }},
      {"no bounds: size 0", [](WindowEntry& e) { e.bounds.reset(); }, std::nullopt},
      {"NaN width", [](WindowEntry& e) { e.bounds->width = kNaN; }, std::nullopt},
      {"negative width", [](WindowEntry& e) { e.bounds->width = -800; }, std::nullopt},
      // Saturating bounds.
      {"huge size saturates",
       [](WindowEntry& e) {
         e.bounds->width = 5e9;
         e.bounds->height = kInf;
       },
       [](WindowRecord& r) {
         r.bounds.width = 4294967295u;
         r.bounds.height = 4294967295u;
       }},
      {"fractional origin truncates toward zero",
       [](WindowEntry& e) {
         e.bounds->x = -10.7;
         e.bounds->y = 20.9;
       },
       [](WindowRecord& r) {
         r.bounds.x = -10;
         r.bounds.y = 20;
       }},
      {"origin beyond 32 bits saturates",
       [](WindowEntry& e) {
         e.bounds->x = -1e12;
         e.bounds->y = 3e9;
       },
       [](WindowRecord& r) {
         r.bounds.x = std::numeric_limits<std::int32_t>::min();
         r.bounds.y = std::numeric_limits<std::int32_t>::max();
       }},
      {"NaN origin gives 0",
       [](WindowEntry& e) {
         e.bounds->x = kNaN;
         e.bounds->y = kNaN;
       },
       [](WindowRecord& r) {
         r.bounds.x = 0;
         r.bounds.y = 0;
       }},
      // An unreadable pid (the default context's frontmost pid is 300).
      {"no pid", [](WindowEntry& e) { e.pid.reset(); },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
  };
  testing::expect_entry_cases(editor_window(), build_one, cases);
}

TEST(WindowRules, KeepsListOrder) {
  WindowEntry first = editor_window();
  WindowEntry dropped = editor_window();
  dropped.id = 7;
  dropped.bounds->height = 5;
  WindowEntry second = editor_window();
  second.id = 43;
  second.title = "other.txt";
  const auto records = build_window_records({first, dropped, second}, default_context());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 42u);
  EXPECT_EQ(records[1].id, 43u);
  EXPECT_EQ(records[1].title, "other.txt");
}

// The first entry of an id decides for the window, whether it is listed or not.
TEST(WindowRules, AnIdListedAgainIsTheWindowItsFirstEntryDescribed) {
  WindowEntry first = editor_window();
  WindowEntry twin = editor_window();
  twin.title = "later twin";
  WindowEntry other = editor_window();
  other.id = 43;
  WindowEntry tiny = editor_window();
  tiny.bounds->width = 5;
  const struct {
    const char* what;
    std::vector<WindowEntry> entries;
    std::vector<std::string> titles;
  } cases[] = {
      {"twins", {first, twin}, {"notes.txt"}},
      {"twins apart", {first, other, twin}, {"notes.txt", "notes.txt"}},
      {"the first filtered out", {tiny, first}, {}},
      {"2000 copies", std::vector<WindowEntry>(2000, first), {"notes.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> titles;
    for (const WindowRecord& r : build_window_records(c.entries, default_context())) titles.push_back(r.title);
    EXPECT_EQ(titles, c.titles) << c.what;
  }
}

TEST(WindowRules, AtMost500WindowsAreListed) {
  const auto listing = [](std::size_t count, std::size_t dropped_every) {
    std::vector<WindowEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
      WindowEntry entry = editor_window();
      entry.id = static_cast<std::uint32_t>(i + 1);
      if (dropped_every != 0 && i % dropped_every == 0) entry.bounds->height = 5;
      entries.push_back(entry);
    }
    return build_window_records(entries, default_context());
  };
  EXPECT_EQ(listing(499, 0).size(), 499u);
  EXPECT_EQ(listing(500, 0).size(), 500u);
  EXPECT_EQ(listing(501, 0).size(), 500u);
  const auto records = listing(100'000, 0);
  ASSERT_EQ(records.size(), 500u);
  EXPECT_EQ(records.front().id, 1u);  // the front-most ones
  EXPECT_EQ(records.back().id, 500u);
  // Windows that are not listed do not count.
  const auto filtered = listing(1000, 2);
  ASSERT_EQ(filtered.size(), 500u);
  EXPECT_EQ(filtered.back().id, 1000u);
}

// Titles keep at most 1024 bytes and app names 256, cut between two characters.
TEST(WindowRules, LongNamesAreCutAtACharacterBoundary) {
  const auto times = [](std::string_view piece, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += piece;
    return text;
  };
  const struct {
    std::string name;
    std::string title;  // as kept, of a title `name`
    std::string app;    // as kept, of an app name `name`
  } cases[] = {
      {times("a", 256), times("a", 256), times("a", 256)},
      {times("a", 257), times("a", 257), times("a", 256)},
      {times("a", 1024), times("a", 1024), times("a", 256)},
      {times("a", 1025), times("a", 1024), times("a", 256)},
      {times("가", 342), times("가", 341), times("가", 85)},                      // 3 bytes each
      {times("a", 1022) + "é", times("a", 1022) + "é", times("a", 256)},      // exactly 1024
      {times("a", 1023) + "é", times("a", 1023), times("a", 256)},            // é would straddle
      {times("a", 1021) + "\U0001F600", times("a", 1021), times("a", 256)},  // 4 bytes
      {times("a", 1020) + "\U0001F600", times("a", 1020) + "\U0001F600", times("a", 256)},
      {times("a", 254) + "가", times("a", 254) + "가", times("a", 254)},
      {times("a", 253) + "가", times("a", 253) + "가", times("a", 253) + "가"},
  };
  for (const auto& c : cases) {
    WindowEntry entry = editor_window();
    entry.title = c.name;
    entry.app = c.name;
    const auto records = build_one(entry);
    ASSERT_EQ(records.size(), 1u) << c.name.size();
    EXPECT_EQ(records[0].title, c.title) << c.name.size() << " bytes";
    EXPECT_EQ(records[0].app, c.app) << c.name.size() << " bytes";
  }
}

struct MinimizedCase {
  const char* what;
  std::optional<bool> on_screen;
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
      {"on-screen state unreadable", std::nullopt, {10, 10, 100, 100}, both, left, false},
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
    WindowEntry entry = editor_window();
    entry.on_screen = c.on_screen;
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
    std::optional<std::uint32_t> pid;
    bool focused;
    std::optional<std::uint32_t> frontmost_window = std::nullopt;
    FocusScope scope = FocusScope::application;
  };
  constexpr FocusScope kWindow = FocusScope::window;
  const std::vector<FocusedCase> cases = {
      {7, 7, true},
      {7, 8, false},
      {7, std::nullopt, false},
      {std::nullopt, 7, false},
      {std::nullopt, std::nullopt, true},
      {4294967295, 4294967295u, true},  // compared as numbers, whatever their types' signedness
      // The active window the system names counts only where the pids cannot decide (the
      // entry's id is 42).
      {7, 8, false, 42},
      {7, 7, true, 41},
      {std::nullopt, std::nullopt, false, 41},
      {std::nullopt, std::nullopt, true, 42},
      {7, std::nullopt, true, 42},
      {std::nullopt, 7, false, 41},
      // Where the focus goes to one window, the pids play no part: the entry's id decides, and
      // without an active window no window is focused.
      {7, 7, false, 41, kWindow},
      {7, 8, true, 42, kWindow},
      {std::nullopt, std::nullopt, true, 42, kWindow},
      {std::nullopt, std::nullopt, false, 41, kWindow},
      {std::nullopt, std::nullopt, false, std::nullopt, kWindow},
      {7, 7, false, std::nullopt, kWindow},
  };
  for (const FocusedCase& c : cases) {
    WindowEntry entry = editor_window();
    entry.pid = c.pid;
    WindowContext context = default_context();
    context.frontmost_pid = c.frontmost;
    context.frontmost_window = c.frontmost_window;
    context.focus_scope = c.scope;
    const auto records = build_one(entry, context);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].focused, c.focused)
        << "frontmost " << c.frontmost.value_or(-1) << ", pid "
        << (c.pid ? std::to_string(*c.pid) : "none") << ", active window "
        << (c.frontmost_window ? std::to_string(*c.frontmost_window) : "none")
        << (c.scope == kWindow ? ", window scope" : "");
  }
}

TEST(WindowRules, WhereSmallWindowsAreNoHelpersWindowsStayListedAtSizeZero) {
  WindowEntry entry = editor_window();
  entry.bounds.reset();
  WindowContext context = default_context();
  EXPECT_TRUE(build_one(entry, context).empty());
  context.drops_small_windows = false;
  const auto records = build_one(entry, context);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (WindowRecord{"Editor", "notes.txt", 42, 300, {0, 0, 0, 0}, false, true}));
}

// Another window like the editor's, with its own id and owner.
WindowEntry editor_like_window(std::uint32_t id, std::optional<std::uint32_t> pid) {
  WindowEntry entry = editor_window();
  entry.id = id;
  entry.pid = pid;
  return entry;
}

TEST(WindowRules, EveryWindowOfTheFrontmostApplicationIsFocused) {
  const auto records = build_window_records(
      {editor_window(), editor_like_window(43, 300), editor_like_window(44, 301)},
      default_context());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].focused);
  EXPECT_TRUE(records[1].focused);
  EXPECT_FALSE(records[2].focused);
}

TEST(WindowRules, WhereTheFocusGoesToOneWindowOnlyThatWindowIsFocused) {
  // Two windows of the frontmost process and two without a pid; the second of each is active
  // in turn.
  const std::vector<WindowEntry> entries = {editor_window(), editor_like_window(43, 300),
                                            editor_like_window(44, std::nullopt),
                                            editor_like_window(45, std::nullopt)};
  WindowContext context = default_context();
  context.focus_scope = FocusScope::window;
  for (std::uint32_t active : {43u, 45u}) {
    context.frontmost_window = active;
    std::vector<bool> focused;
    for (const WindowRecord& r : build_window_records(entries, context)) {
      focused.push_back(r.focused);
    }
    EXPECT_EQ(focused, (std::vector<bool>{false, active == 43, false, active == 45}))
        << "active " << active;
  }
}

}  // namespace
}  // namespace zelvan
