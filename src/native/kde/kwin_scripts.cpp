#include "native/kde/kwin_scripts.h"

#include <cmath>
#include <limits>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace zelvan::kde {
namespace {

// A JSON string literal, which is also a JavaScript one.
std::string quoted(std::string_view text) { return to_json(JsonValue(std::string(text))); }

// The part both scripts share: the answer, sent back over D-Bus.
std::string answer_with_windows(std::string_view reply_to, std::string_view tag) {
  return "const windows = all_windows().filter(w => w.normalWindow)"
         ".sort((a, b) => (a.stackingOrder || 0) - (b.stackingOrder || 0)).map(w => ({"
         "uuid: String(w.internalId), caption: String(w.caption), app: String(w.resourceClass), pid: w.pid,"
         " x: w.frameGeometry.x, y: w.frameGeometry.y, width: w.frameGeometry.width,"
         " height: w.frameGeometry.height, minimized: w.minimized, active: w.active}));\n"
         "callDBus(" + quoted(reply_to) + ", " + quoted(kReplyPath) + ", " + quoted(kReplyInterface) + ", " +
         quoted(kReplyMember) + ", JSON.stringify({tag: " + quoted(tag) + ", windows: windows}));\n";
}

// KWin 5 names windows clients, KWin 6 windows.
constexpr char kAllWindows[] =
    "function all_windows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }\n";

std::expected<std::int64_t, std::string> integer(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  if (value == nullptr || !value->is_number()) return std::unexpected("no number " + std::string(key));
  const double d = value->as_number().as_double();
  if (!std::isfinite(d) || std::abs(d) > 1e9) return std::unexpected("no number " + std::string(key));
  return static_cast<std::int64_t>(std::lround(d));
}

std::expected<std::string, std::string> text(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  if (value == nullptr || !value->is_string()) return std::unexpected("no text " + std::string(key));
  return value->as_string();
}

bool flag(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value != nullptr && value->is_bool() && value->as_bool();
}

}  // namespace

std::string window_list_script(std::string_view reply_to, std::string_view tag) {
  return std::string(kAllWindows) + answer_with_windows(reply_to, tag);
}

std::string activation_script(std::string_view reply_to, std::string_view tag, std::string_view uuid) {
  return std::string(kAllWindows) + "for (const w of all_windows()) {\n"
         "  if (String(w.internalId) !== " + quoted(uuid) + ") continue;\n"
         "  w.minimized = false;\n"
         "  if ('activeWindow' in workspace) workspace.activeWindow = w; else workspace.activeClient = w;\n"
         "}\n" + answer_with_windows(reply_to, tag);
}

std::expected<std::vector<KWinWindow>, std::string> read_window_answer(std::string_view answer, std::string_view tag) {
  auto json = read_json(answer);
  if (!json || !json->is_object()) return std::unexpected("KWin's script answered what is no window list");
  const JsonValue* got_tag = json->find("tag");
  if (got_tag == nullptr || !got_tag->is_string() || got_tag->as_string() != tag) {
    return std::unexpected("KWin's script answered for another request");
  }
  const JsonValue* windows = json->find("windows");
  if (windows == nullptr || !windows->is_array()) return std::unexpected("KWin's script answered no window list");
  std::vector<KWinWindow> out;
  for (const JsonValue& w : windows->as_array()) {
    if (!w.is_object()) return std::unexpected("KWin's script answered a window that is no object");
    auto uuid = text(w, "uuid");
    auto caption = text(w, "caption");
    auto app = text(w, "app");
    auto pid = integer(w, "pid");
    auto x = integer(w, "x");
    auto y = integer(w, "y");
    auto width = integer(w, "width");
    auto height = integer(w, "height");
    if (!uuid || !caption || !app || !pid || !x || !y || !width || !height) {
      return std::unexpected("KWin's script answered a window without its fields");
    }
    out.push_back({*uuid, *caption, *app, static_cast<std::uint32_t>(std::max<std::int64_t>(*pid, 0)),
                   Rect{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y),
                        static_cast<std::uint32_t>(std::max<std::int64_t>(*width, 0)),
                        static_cast<std::uint32_t>(std::max<std::int64_t>(*height, 0))},
                   flag(w, "minimized"), flag(w, "active")});
  }
  return out;
}

}  // namespace zelvan::kde
