// The whole request path over the fake desktop: each input line goes through the steps of
// the line loop (UTF-8 check, trim, parse, handle_message, write) with one server state
// for the whole input, so tools see the effects of earlier calls. After every line:
// the reply is one line of valid JSON-RPC, no internal failure escaped a handler, and no
// key or mouse button is left held on the fake. A first line "#cfg:" followed by letters
// sets the desktop's failure knobs (see configure).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/unicode.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "tools/input_session.h"
#include "server/protocol.h"
#include "server/responses.h"
#include "support/fake_desktop.h"

namespace {

using zelvan::JsonValue;
using zelvan::testing::FakeDesktop;
using zelvan::testing::PostedEvent;

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Some presses, moves and text posts fail (never a release), so that every error path of a
// gesture runs; what was pressed must still come up again.
std::function<bool(const PostedEvent&)> failing_posts() {
  return [moves = 0, presses = 0, texts = 0](const PostedEvent& e) mutable {
    switch (e.kind) {
      case PostedEvent::Kind::pointer_move: return ++moves % 7 == 0;
      case PostedEvent::Kind::text: return ++texts % 3 == 0;
      case PostedEvent::Kind::key:
      case PostedEvent::Kind::media_key:
      case PostedEvent::Kind::mouse_button: return e.down && ++presses % 5 == 0;
      default: return false;
    }
  };
}

void configure(FakeDesktop& desktop, std::string_view knobs) {
  desktop.add_display(FakeDesktop::make_display("Built-in", 0, 0, 64, 40, 2.0f, true, 11));
  desktop.add_display(FakeDesktop::make_display("Left", -1500, -10, 1500, 4, 1.0f, false, 12));
  desktop.windows = {
      {"Terminal", "bash — 80×24", 101, 500, {10, 20, 640, 400}, false, true},
      {"Σίσυφος", "ΟΔΟΣ", 102, 501, {-1400, 0, 300, 200}, true, false},
      {"Editor", "", 103, 502, {0, 0, 4294967295u, 1}, false, false},
  };
  for (char knob : knobs) {
    switch (knob) {
      case 'S': desktop.screen_recording = false; break;
      case 'A': desktop.accessibility = false; break;
      case 'L': desktop.display_list_error = "no displays reachable"; break;
      case 'I': desktop.display_ids_error = "ids unavailable"; break;
      case 'C': desktop.displays[0].image.reset(); break;
      case 'W': desktop.window_list_error = "cannot list windows"; break;
      case 'B': desktop.bring_to_front_fails = true; break;
      case 'O': desktop.open_input_error = "simulating input failed: (no input)"; break;
      case 'V': desktop.after_list_displays = [&desktop] { if (!desktop.displays.empty()) desktop.displays.pop_back(); }; break;
      case '0': desktop.displays.clear(); break;
      case 'R': desktop.screen_recording_request_result = desktop.accessibility_request_result = true; break;
      case 'P': desktop.input.fails = failing_posts(); break;
      default: break;
    }
  }
}

bool is_error_code(const JsonValue& code) {
  if (!code.is_number() || !code.as_number().is_negative_integer()) return false;
  const auto c = std::get<std::int64_t>(code.as_number().value);
  return c == -32700 || c == -32600 || c == -32601 || c == -32602;
}

// What a barrier answers when a handler failed internally (the fake never throws).
const JsonValue& internal_error_result() {
  static const JsonValue result = *zelvan::read_json(
      R"({"content":[{"text":"internal error while running the tool","type":"text"}],"isError":true})");
  return result;
}

void check_reply_shape(const JsonValue& reply) {
  if (reply.is_array()) {
    if (reply.as_array().empty()) fail("empty batch reply");
    for (const auto& element : reply.as_array()) check_reply_shape(element);
    return;
  }
  if (!reply.is_object()) fail("reply is neither an object nor a batch");
  const auto& members = reply.as_object();
  const JsonValue* jsonrpc = reply.find("jsonrpc");
  if (jsonrpc == nullptr || !(*jsonrpc == JsonValue("2.0")) || reply.find("id") == nullptr) fail("reply without jsonrpc or id");
  const JsonValue* error = reply.find("error");
  const JsonValue* result = reply.find("result");
  if (members.size() != 3 || (error == nullptr) == (result == nullptr)) fail("reply members");
  if (result != nullptr && *result == internal_error_result()) fail("an internal failure was caught by a barrier");
  if (error != nullptr) {
    if (error->as_object().size() != 2 || !is_error_code(*error->find("code")) || !error->find("message")->is_string()) {
      fail("error member");
    }
  }
}

// Every key that went down came up again, and no button is down.
class HeldInputCheck {
 public:
  void after_request(const FakeDesktop& desktop, const zelvan::ServerState& state, std::string_view line) {
    if (desktop.input.buttons != 0) fail("mouse button left held after", line);
    const auto& events = desktop.input.events;
    for (; seen_ < events.size(); ++seen_) {
      const PostedEvent& e = events[seen_];
      if ((e.kind != PostedEvent::Kind::key && e.kind != PostedEvent::Kind::media_key) || !e.key) continue;
      int& count = down_[*e.key];
      count += e.down ? 1 : -1;
      if (count < 0) fail("key released that was not down after", line);
    }
    for (const auto& [key, count] : down_) {
      if (count != 0) fail("key left held after", line);
    }
    if (state.input_controller && !state.input_controller->held_keys().empty()) fail("controller holds keys after", line);
  }

 private:
  std::size_t seen_ = 0;
  std::map<zelvan::InputKey, int> down_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zelvan::testing::FakeClock clock;
  FakeDesktop desktop(clock);
  std::string_view knobs;
  if (input.starts_with("#cfg:")) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    knobs = input.substr(5, end - 5);
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  configure(desktop, knobs);
  zelvan::ServerState state(desktop, clock);
  HeldInputCheck held;

  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    if (!zelvan::is_valid_utf8(line)) break;  // the loop ends the session here
    const std::string_view text = zelvan::trim_unicode_white_space(line);
    if (text.empty()) continue;

    std::optional<JsonValue> reply;
    if (auto document = zelvan::read_json(text)) {
      try {
        reply = zelvan::handle_message(state, *document);
      } catch (...) {
        fail("an internal failure escaped handle_message for", line);
      }
    } else {
      reply = zelvan::error_response(nullptr, -32700, "parse error: " + document.error());
    }
    held.after_request(desktop, state, line);
    if (!reply) continue;

    const std::string written = zelvan::to_json(*reply);
    if (written.find('\n') != std::string::npos) fail("reply spans lines");
    auto reread = zelvan::read_json(written);
    if (!reread || !(*reread == *reply)) fail("reply does not read back as itself");
    check_reply_shape(*reply);
  }
  zelvan::close_input_controller(state);
  held.after_request(desktop, state, "end of input");
  return 0;
}
