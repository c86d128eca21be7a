// The server's side of the input-method engine, on its own, for the end-to-end tests: starts
// ImeEngineClient on the engine program named by argv[1] and commits each line of standard
// input (escaped as the engine's protocol escapes text). Answers in that protocol's replies:
// ready (or error) once started, then ok or error per line.
#include <cstdio>
#include <iostream>
#include <string>

#include "native/gnome/engine_protocol.h"
#include "native/gnome/ime_engine_client.h"

using zelvan::gnome::EngineReply;
using zelvan::gnome::EngineReplyKind;

namespace {

void answer(const EngineReply& reply) {
  std::cout << zelvan::gnome::encode_reply(reply) << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ENGINE_PROGRAM\n", argv[0]);
    return 2;
  }
  auto client = zelvan::gnome::ImeEngineClient::start(argv[1]);
  if (!client) {
    answer({EngineReplyKind::error, client.error()});
    return 1;
  }
  answer({EngineReplyKind::ready, {}});
  for (std::string line; std::getline(std::cin, line);) {
    const auto text = zelvan::gnome::unescape_line_text(line);
    const auto committed = text ? (*client)->commit(*text) : std::expected<void, std::string>(std::unexpected(text.error()));
    answer(committed ? EngineReply{EngineReplyKind::ok, {}} : EngineReply{EngineReplyKind::error, committed.error()});
  }
  return 0;
}
