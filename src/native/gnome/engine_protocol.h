// The line protocol between the server and its input-method engine helper
// (zelvan-desktop-ibus-engine) over the helper's standard input and output: one request or
// reply per line, text escaped so that any UTF-8, line breaks included, stays on its line.
//   requests  switch | commit TEXT | restore
//   replies   ready (once, at start) | ok | error TEXT
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zelvan::gnome {

enum class EngineRequestKind {
  switch_engine,  // make the project's engine IBus's global one, saving the user's
  commit,         // commit `text` to the focused client
  restore,        // give the user's engine back
};

struct EngineRequest {
  EngineRequestKind kind = EngineRequestKind::switch_engine;
  std::string text;  // only for commit
  friend bool operator==(const EngineRequest&, const EngineRequest&) = default;
};

enum class EngineReplyKind { ready, ok, error };

struct EngineReply {
  EngineReplyKind kind = EngineReplyKind::ok;
  std::string message;  // only for error
  friend bool operator==(const EngineReply&, const EngineReply&) = default;
};

// Each encoder gives one line with its line feed.
std::string encode_request(const EngineRequest& request);
std::string encode_reply(const EngineReply& reply);
// Each decoder takes one line without its line feed; a malformed line gives the reason.
std::expected<EngineRequest, std::string> decode_request(std::string_view line);
std::expected<EngineReply, std::string> decode_reply(std::string_view line);

// The escaping on its own: backslash, and every control character as \n, \r, \t or \xHH.
std::string escape_line_text(std::string_view utf8);
// The reverse, for valid UTF-8 only.
std::expected<std::string, std::string> unescape_line_text(std::string_view escaped);

}  // namespace zelvan::gnome
