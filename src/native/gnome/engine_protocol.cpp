#include "native/gnome/engine_protocol.h"

#include <array>
#include <optional>

#include "common/unicode.h"

namespace zelvan::gnome {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The word before the first space, and what follows that space (nothing without one).
struct Words {
  std::string_view head;
  std::optional<std::string_view> rest;
};

Words split_head(std::string_view line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return {line, std::nullopt};
  return {line.substr(0, space), line.substr(space + 1)};
}

std::string with_text(std::string_view word, std::string_view text) {
  std::string line(word);
  line += ' ';
  line += escape_line_text(text);
  line += '\n';
  return line;
}

// A line of either direction: one word that carries a text, or a bare word.
template <typename Message, typename Kind, std::size_t N>
std::expected<Message, std::string> decode_line(std::string_view line, std::string_view text_word, Kind text_kind,
                                                const std::array<std::pair<std::string_view, Kind>, N>& bare,
                                                std::string_view what) {
  const Words words = split_head(line);
  if (words.head == text_word) {
    if (!words.rest) return std::unexpected(std::string(text_word) + " without its text");
    auto text = unescape_line_text(*words.rest);
    if (!text) return std::unexpected(text.error());
    return Message{text_kind, std::move(*text)};
  }
  for (const auto& [word, kind] : bare) {
    if (words.head != word) continue;
    if (words.rest) return std::unexpected(std::string(word) + " takes no text");
    return Message{kind, {}};
  }
  return std::unexpected("an unknown " + std::string(what) + ": " +
                         utf8_with_replacements(escape_line_text(words.head)));
}

}  // namespace

std::string escape_line_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\x";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::expected<std::string, std::string> unescape_line_text(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(escaped[i]);
    if (byte < 0x20 || byte == 0x7f) return std::unexpected("a raw control character in the text");
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    if (++i == escaped.size()) return std::unexpected("a backslash at the end of the text");
    switch (escaped[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        const auto high = i + 1 < escaped.size() ? hex_value(escaped[i + 1]) : std::nullopt;
        const auto low = i + 2 < escaped.size() ? hex_value(escaped[i + 2]) : std::nullopt;
        if (!high || !low) return std::unexpected("\\x without two hex digits");
        out += static_cast<char>(*high * 16 + *low);
        i += 2;
        break;
      }
      default:
        return std::unexpected(std::string("an unknown escape \\") + escaped[i]);
    }
  }
  if (!is_valid_utf8(out)) return std::unexpected("text that is not valid UTF-8");
  return out;
}

std::string encode_request(const EngineRequest& request) {
  switch (request.kind) {
    case EngineRequestKind::switch_engine: return "switch\n";
    case EngineRequestKind::commit: return with_text("commit", request.text);
    case EngineRequestKind::restore: return "restore\n";
  }
  return {};
}

std::string encode_reply(const EngineReply& reply) {
  switch (reply.kind) {
    case EngineReplyKind::ready: return "ready\n";
    case EngineReplyKind::ok: return "ok\n";
    case EngineReplyKind::error: return with_text("error", reply.message);
  }
  return {};
}

std::expected<EngineRequest, std::string> decode_request(std::string_view line) {
  static constexpr std::array<std::pair<std::string_view, EngineRequestKind>, 2> kBare{{
      {"switch", EngineRequestKind::switch_engine},
      {"restore", EngineRequestKind::restore},
  }};
  return decode_line<EngineRequest>(line, "commit", EngineRequestKind::commit, kBare, "request");
}

std::expected<EngineReply, std::string> decode_reply(std::string_view line) {
  static constexpr std::array<std::pair<std::string_view, EngineReplyKind>, 2> kBare{{
      {"ready", EngineReplyKind::ready},
      {"ok", EngineReplyKind::ok},
  }};
  return decode_line<EngineReply>(line, "error", EngineReplyKind::error, kBare, "reply");
}

}  // namespace zelvan::gnome
