// What the back end asks KWin's script engine and what it reads back: the scripts' source,
// which call the server back on its own bus name, and the reading of their answers. Pure, so
// unit-tested without KWin.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"

namespace zelvan::kde {

// Where the scripts deliver their answer: a method call with one string argument.
inline constexpr char kReplyPath[] = "/org/zelvan/Desktop/KWinScript";
inline constexpr char kReplyInterface[] = "org.zelvan.Desktop.KWinScript";
inline constexpr char kReplyMember[] = "Answer";

// A window as KWin describes it.
struct KWinWindow {
  std::string uuid;
  std::string caption;
  std::string resource_class;
  std::uint32_t pid = 0;
  Rect frame;
  bool minimized = false;
  bool active = false;
  friend bool operator==(const KWinWindow&, const KWinWindow&) = default;
};

// Lists the normal windows, bottom to top of the stack, to `reply_to` (a unique bus name), as
// JSON tagged with `tag`.
std::string window_list_script(std::string_view reply_to, std::string_view tag);
// Unminimises and activates the window `uuid`, then answers as the list does.
std::string activation_script(std::string_view reply_to, std::string_view tag, std::string_view uuid);

// The windows of an answer whose tag is `tag`; fails on any other text.
std::expected<std::vector<KWinWindow>, std::string> read_window_answer(std::string_view answer, std::string_view tag);

}  // namespace zelvan::kde
