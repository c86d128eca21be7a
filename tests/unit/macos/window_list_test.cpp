#include "native/macos/window_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/window_examples.h"

namespace zelvan::macos {
namespace {

using testing::default_context;
using testing::editor_record;

constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;

WindowListEntry editor_window() {
  WindowListEntry entry;
  entry.name = "notes.txt";
  entry.owner_name = "Editor";
  entry.sharing_state = 1;
  entry.number = 42;
  entry.owner_pid = 300;
  entry.bounds = RectD{10, 20, 800, 600};
  entry.is_onscreen = true;
  return entry;
}

std::vector<WindowRecord> build_one(const WindowListEntry& entry,
                                    const WindowContext& context = default_context()) {
  return window_records({entry}, context);
}

using EntryCase = testing::EntryCase<WindowListEntry>;
using testing::unchanged;

TEST(WindowList, ReadsOneEntry) {
  const std::vector<EntryCase> cases = {
      {"a plain application window", [](WindowListEntry&) {}, unchanged},
      {"off screen", [](WindowListEntry& e) { e.is_onscreen = false; },
       [](WindowRecord& r) { r.minimized = true; }},
      // Name and owner presence.
      {"no name entry", [](WindowListEntry& e) { e.name.reset(); }, std::nullopt},
      {"empty name entry", [](WindowListEntry& e) { e.name = ""; },
       [](WindowRecord& r) { r.title = ""; }},
      {"no owner entry", [](WindowListEntry& e) { e.owner_name.reset(); }, std::nullopt},
      {"empty owner entry", [](WindowListEntry& e) { e.owner_name = ""; },
       [](WindowRecord& r) { r.app = ""; }},
      {"StatusIndicator of another owner",
       [](WindowListEntry& e) { e.name = "StatusIndicator"; },
       [](WindowRecord& r) { r.title = "StatusIndicator"; }},
      // Sharing state.
      {"no sharing state", [](WindowListEntry& e) { e.sharing_state.reset(); }, std::nullopt},
      {"sharing state 0", [](WindowListEntry& e) { e.sharing_state = 0; }, std::nullopt},
      {"sharing state beyond 32 bits", [](WindowListEntry& e) { e.sharing_state = kTwo32; },
       std::nullopt},
      {"sharing state -1 fits 32 bits", [](WindowListEntry& e) { e.sharing_state = -1; },
       unchanged},
      {"sharing state 2", [](WindowListEntry& e) { e.sharing_state = 2; }, unchanged},
      // Window number.
      {"no window number", [](WindowListEntry& e) { e.number.reset(); }, std::nullopt},
      {"negative window number", [](WindowListEntry& e) { e.number = -1; }, std::nullopt},
      {"window number beyond 32 bits", [](WindowListEntry& e) { e.number = kTwo32; },
       std::nullopt},
      {"largest window number", [](WindowListEntry& e) { e.number = kTwo32 - 1; },
       [](WindowRecord& r) { r.id = 4294967295u; }},
      {"window number 0", [](WindowListEntry& e) { e.number = 0; },
       [](WindowRecord& r) { r.id = 0; }},
      // Owner pid fallbacks (the default context's frontmost pid is 300).
      {"no owner pid", [](WindowListEntry& e) { e.owner_pid.reset(); },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
      {"negative owner pid", [](WindowListEntry& e) { e.owner_pid = -300; },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
      {"owner pid beyond 32 bits", [](WindowListEntry& e) { e.owner_pid = kTwo32 + 300; },
       [](WindowRecord& r) {
         r.pid = 0;
         r.focused = false;
       }},
      // Window level: application windows and their panels below the menu bar's level stay.
      {"no layer entry", [](WindowListEntry& e) { e.layer.reset(); }, unchanged},
      {"layer 0", [](WindowListEntry& e) { e.layer = 0; }, unchanged},
      {"floating panel, layer 3", [](WindowListEntry& e) { e.layer = 3; }, unchanged},
      {"layer 23", [](WindowListEntry& e) { e.layer = 23; }, unchanged},
      {"the menu bar, layer 24", [](WindowListEntry& e) { e.layer = 24; }, std::nullopt},
      {"a status item of the application, layer 25", [](WindowListEntry& e) { e.layer = 25; },
       std::nullopt},
      {"a pop-up menu, layer 101", [](WindowListEntry& e) { e.layer = 101; }, std::nullopt},
  };
  testing::expect_entry_cases(editor_window(), build_one, cases);
}

TEST(WindowList, ExcludedOwnersMatchExactlyInCase) {
  for (const char* owner : {"Dock", "Spotlight", "Window Server", "WindowManager", "Control Center",
                            "SystemUIServer", "Notification Center"}) {
    WindowListEntry entry = editor_window();
    entry.owner_name = owner;
    EXPECT_TRUE(build_one(entry).empty()) << owner;
  }
  for (const char* owner : {"dock", "DOCK", "window server", "Windowmanager", "control center",
                            "SystemUiServer", "notification Center", "Dock ", " Spotlight"}) {
    WindowListEntry entry = editor_window();
    entry.owner_name = owner;
    ASSERT_EQ(build_one(entry).size(), 1u) << owner;
    EXPECT_EQ(build_one(entry)[0].app, owner);
  }
}

// The system's owners by bundle identifier, since their names are localised: on a Korean
// system Control Center is "제어 센터" and Notification Center "알림 센터". An owner with a
// bundle identifier is judged by it alone; the names serve only owners without one.
TEST(WindowList, SystemOwnersByBundleIdentifier) {
  const struct {
    const char* owner;
    const char* bundle_id;
    bool listed;
  } cases[] = {
      {"제어 센터", "com.apple.controlcenter", false},
      {"알림 센터", "com.apple.notificationcenterui", false},
      {"Dock", "com.apple.dock", false},
      {"Spotlight", "com.apple.Spotlight", false},
      {"WindowManager", "com.apple.WindowManager", false},
      {"SystemUIServer", "com.apple.systemuiserver", false},
      {"Programmsymbolleiste", "COM.APPLE.DOCK", false},  // bundle identifiers ignore case
      {"Dock", "com.example.dock", true},                 // an application that calls itself Dock
      {"Editor", "com.apple.TextEdit", true},
      {"Editor", "com.apple.dockhelper", true},  // whole identifiers only
  };
  for (const auto& c : cases) {
    WindowListEntry entry = editor_window();
    entry.owner_name = c.owner;
    entry.owner_bundle_id = c.bundle_id;
    EXPECT_EQ(build_one(entry).size(), c.listed ? 1u : 0u) << c.owner << " " << c.bundle_id;
  }
}

TEST(WindowList, KeepsListOrderAndSkipsNullSlots) {
  WindowListEntry first = editor_window();
  WindowListEntry dropped = editor_window();
  dropped.number = 7;
  dropped.bounds->height = 5;
  WindowListEntry second = editor_window();
  second.number = 43;
  second.name = "other.txt";
  const auto records =
      window_records({std::nullopt, first, dropped, std::nullopt, second}, default_context());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 42u);
  EXPECT_EQ(records[1].id, 43u);
  EXPECT_EQ(records[1].title, "other.txt");
}

// Attributes are looked up by id among the first-pass survivors, so the first entry with an
// id supplies them, and an entry the first pass skipped never does; the window rules then
// list an id once.
TEST(WindowList, AttributesComeFromTheFirstSurvivingEntryWithTheId) {
  WindowListEntry status = editor_window();
  status.name = "StatusIndicator";
  status.owner_name = "Window Server";
  WindowListEntry shared_off = editor_window();
  shared_off.name = "hidden";
  shared_off.sharing_state = 0;
  WindowListEntry real = editor_window();
  WindowListEntry duplicate = editor_window();
  duplicate.name = "later twin";
  WindowListEntry dock = editor_window();
  dock.owner_name = "Dock";

  EXPECT_EQ(window_records({status, shared_off, real}, default_context()),
            std::vector<WindowRecord>{editor_record()});
  EXPECT_EQ(window_records({real, duplicate}, default_context()),
            (std::vector<WindowRecord>{editor_record()}));
  // The owner exclusion judges the entry the id resolves to, so both listings go.
  EXPECT_TRUE(window_records({dock, real}, default_context()).empty());
}

TEST(WindowList, AnUnreadableOwnerPidCountsAsUnavailable) {
  struct FocusedCase {
    std::optional<std::int64_t> frontmost;
    std::int64_t owner;
    bool focused;
  };
  const std::vector<FocusedCase> cases = {
      {std::nullopt, -7, true},
      {std::nullopt, kTwo32 + 7, true},
      {7, kTwo32 + 7, false},
  };
  for (const FocusedCase& c : cases) {
    WindowListEntry entry = editor_window();
    entry.owner_pid = c.owner;
    WindowContext context = default_context();
    context.frontmost_pid = c.frontmost;
    const auto records = build_one(entry, context);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].focused, c.focused)
        << "frontmost " << c.frontmost.value_or(-1) << ", owner " << c.owner;
  }
}

// The check for a Screen Recording grant that this process cannot use yet: another
// application's window title is visible.
TEST(WindowList, OtherApplicationsTitlesShowOnlyWithScreenRecording) {
  constexpr std::uint32_t kOwnPid = 55;
  WindowListEntry editor = editor_window();  // pid 300, titled
  WindowListEntry untitled = editor_window();
  untitled.name.reset();
  WindowListEntry empty_title = editor_window();
  empty_title.name = "";
  WindowListEntry own = editor_window();
  own.owner_pid = kOwnPid;
  WindowListEntry dock = editor_window();
  dock.owner_name = "Dock";
  dock.name = "Dock";
  WindowListEntry menu_bar = editor_window();
  menu_bar.owner_name = "Window Server";
  menu_bar.name = "Menubar";
  WindowListEntry no_pid = editor_window();
  no_pid.owner_pid.reset();
  WindowListEntry no_owner = editor_window();
  no_owner.owner_name.reset();
  // Control Center's title on a Korean system, known only by its bundle identifier.
  WindowListEntry control_center = editor_window();
  control_center.owner_name = "제어 센터";
  control_center.name = "제어 센터";
  control_center.owner_bundle_id = "com.apple.controlcenter";
  const struct {
    const char* what;
    std::vector<std::optional<WindowListEntry>> list;
    bool shows;
  } cases[] = {
      {"an empty list", {}, false},
      {"another application's titled window", {editor}, true},
      {"titles withheld", {untitled, empty_title, std::nullopt}, false},
      {"only this process's own window", {own}, false},
      {"only the system's owners", {dock, menu_bar}, false},
      {"a system owner under a localised name", {control_center}, false},
      {"an owner without a readable pid or name", {no_pid, no_owner}, false},
      {"one titled window among withheld ones", {untitled, dock, editor}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shows_other_applications_titles(c.list, kOwnPid), c.shows) << c.what;
  }
}

}  // namespace
}  // namespace zelvan::macos
