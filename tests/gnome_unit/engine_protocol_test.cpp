#include "native/gnome/engine_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvan::gnome {
namespace {

// Texts that must come back byte for byte, whatever they hold.
const std::vector<std::string> kTexts = {
    "",
    "plain ascii",
    "안녕하세요 café 😀",
    "Ünïcödé ✓ 中文",
    "line one\nline two\r\nthree",
    "tab\there, backslash \\ and \\n written out",
    std::string("nul \0 inside", 12),
    "\x01\x1f\x7f control bytes",
    "trailing backslash \\",
    "  leading and trailing spaces  ",
};

TEST(EngineProtocol, CommitTextsRoundTripOnOneLine) {
  for (const std::string& text : kTexts) {
    const std::string line = encode_request({EngineRequestKind::commit, text});
    ASSERT_EQ(line.back(), '\n') << text;
    const std::string body = line.substr(0, line.size() - 1);
    EXPECT_EQ(body.find('\n'), std::string::npos) << text;
    EXPECT_EQ(body.find('\r'), std::string::npos) << text;
    const auto decoded = decode_request(body);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, (EngineRequest{EngineRequestKind::commit, text}));
  }
}

TEST(EngineProtocol, ErrorMessagesRoundTrip) {
  for (const std::string& text : kTexts) {
    const std::string line = encode_reply({EngineReplyKind::error, text});
    const auto decoded = decode_reply(line.substr(0, line.size() - 1));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, (EngineReply{EngineReplyKind::error, text}));
  }
}

TEST(EngineProtocol, BareWordsRoundTrip) {
  for (const EngineRequestKind kind : {EngineRequestKind::switch_engine, EngineRequestKind::restore}) {
    const std::string line = encode_request({kind, {}});
    EXPECT_EQ(decode_request(line.substr(0, line.size() - 1)), (EngineRequest{kind, {}}));
  }
  for (const EngineReplyKind kind : {EngineReplyKind::ready, EngineReplyKind::ok}) {
    const std::string line = encode_reply({kind, {}});
    EXPECT_EQ(decode_reply(line.substr(0, line.size() - 1)), (EngineReply{kind, {}}));
  }
  EXPECT_EQ(encode_request({EngineRequestKind::switch_engine, {}}), "switch\n");
  EXPECT_EQ(encode_request({EngineRequestKind::commit, "a b\nc"}), "commit a b\\nc\n");
  EXPECT_EQ(encode_reply({EngineReplyKind::error, "no\\focus"}), "error no\\\\focus\n");
}

TEST(EngineProtocol, MalformedLinesSayWhy) {
  struct Case {
    std::string line;
    std::string reason;
  };
  const std::vector<Case> requests = {
      {"", "an unknown request: "},
      {"type hello", "an unknown request: type"},
      {"Switch", "an unknown request: Switch"},
      {"switch now", "switch takes no text"},
      {"restore ", "restore takes no text"},
      {"commit", "commit without its text"},
      {"commit a\\", "a backslash at the end of the text"},
      {"commit \\q", "an unknown escape \\q"},
      {"commit \\x4", "\\x without two hex digits"},
      {"commit \\xg0", "\\x without two hex digits"},
      {"commit raw\ttab", "a raw control character in the text"},
      {"commit \xff\xfe", "text that is not valid UTF-8"},
      {"commit \\xc3", "text that is not valid UTF-8"},
      {"commit\x01 x", "an unknown request: commit\\x01"},
  };
  for (const Case& c : requests) {
    const auto decoded = decode_request(c.line);
    ASSERT_FALSE(decoded.has_value()) << c.line;
    EXPECT_EQ(decoded.error(), c.reason) << c.line;
  }
  const std::vector<Case> replies = {
      {"fine", "an unknown reply: fine"},
      {"ok then", "ok takes no text"},
      {"error", "error without its text"},
      {"ready \\", "ready takes no text"},
  };
  for (const Case& c : replies) {
    const auto decoded = decode_reply(c.line);
    ASSERT_FALSE(decoded.has_value()) << c.line;
    EXPECT_EQ(decoded.error(), c.reason) << c.line;
  }
}

TEST(EngineProtocol, EscapesDecodeInEitherHexCase) {
  EXPECT_EQ(unescape_line_text("\\x7F\\x7f\\x41"), std::string("\x7f\x7f" "A"));
  EXPECT_EQ(escape_line_text("\x7f"), "\\x7f");
}

}  // namespace
}  // namespace zelvan::gnome
