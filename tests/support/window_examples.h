// The editor window that the window-rule tests start from: the record it becomes in the
// context they use, a table of edits to its entry with the record each one gives, and a
// readable printing of records for their failure messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "native/desktop.h"
#include "native/window_rules.h"

namespace zelvan {

// Beside WindowRecord's namespace, where gtest looks for it.
inline void PrintTo(const WindowRecord& r, std::ostream* os) {
  *os << "{app=\"" << r.app << "\" title=\"" << r.title << "\" id=" << r.id << " pid=" << r.pid
      << " x=" << r.bounds.x << " y=" << r.bounds.y << " w=" << r.bounds.width
      << " h=" << r.bounds.height << " minimized=" << r.minimized << " focused=" << r.focused
      << "}";
}

}  // namespace zelvan

namespace zelvan::testing {

// Window 42 "notes.txt" of "Editor" (pid 300) at 10,20, 800 by 600, on screen.
inline WindowRecord editor_record() {
  WindowRecord r;
  r.app = "Editor";
  r.title = "notes.txt";
  r.id = 42;
  r.pid = 300;
  r.bounds.x = 10;
  r.bounds.y = 20;
  r.bounds.width = 800;
  r.bounds.height = 600;
  r.minimized = false;
  r.focused = true;  // frontmost pid 300 in the default context
  return r;
}

// One 1920 by 1080 display; the editor is the frontmost application.
inline WindowContext default_context() {
  WindowContext context;
  context.active_displays = {RectD{0, 0, 1920, 1080}};
  context.main_display = RectD{0, 0, 1920, 1080};
  context.frontmost_pid = 300;
  return context;
}

// An edit of the editor window's entry and, when the window is still listed, the edit that
// turns editor_record() into the record expected.
template <typename Entry>
struct EntryCase {
  const char* what;
  std::function<void(Entry&)> edit;
  std::optional<std::function<void(WindowRecord&)>> expect;  // absent: not listed
};

inline void unchanged(WindowRecord&) {}

// Builds each case's edited `editor` alone in the default context.
template <typename Entry>
void expect_entry_cases(const Entry& editor,
                        std::vector<WindowRecord> (*build)(const Entry&, const WindowContext&),
                        const std::vector<EntryCase<Entry>>& cases) {
  for (const EntryCase<Entry>& c : cases) {
    Entry entry = editor;
    c.edit(entry);
    std::vector<WindowRecord> expected;
    if (c.expect) {
      expected.push_back(editor_record());
      (*c.expect)(expected.back());
    }
    EXPECT_EQ(build(entry, default_context()), expected) << c.what;
  }
}

}  // namespace zelvan::testing
