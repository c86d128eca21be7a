// The server's side of its input-method engine helper (zelvan-desktop-ibus-engine): the
// helper is started once, on first need, and each commit switches IBus to the project's
// engine, commits the text to the focused client and switches back before it returns.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "native/gnome/engine_protocol.h"

namespace zelvan::gnome {

class ImeEngineClient {  // one per server process, started on first need
 public:
  static std::expected<std::unique_ptr<ImeEngineClient>, std::string> start(
      const std::filesystem::path& engine_program);
  ImeEngineClient(const ImeEngineClient&) = delete;
  ImeEngineClient& operator=(const ImeEngineClient&) = delete;
  // Ends the helper's input: it gives the user's engine back and exits.
  ~ImeEngineClient();

  // Switches IBus's global engine to ours, commits the text to the focused client, and
  // switches back to the user's engine before returning. A helper that died or stopped
  // answering is replaced at once (the new one gives back an engine the old one left
  // switched) and the call fails: the text may or may not have arrived.
  std::expected<void, std::string> commit(std::string_view utf8);

 private:
  struct Helper {
    pid_t pid = -1;
    int to_helper = -1;
    int from_helper = -1;
    std::string unread;
    bool broken = false;  // ended, or stopped answering
  };
  ImeEngineClient(std::filesystem::path program, Helper helper)
      : program_(std::move(program)), helper_(std::move(helper)) {}

  static std::expected<Helper, std::string> spawn(const std::filesystem::path& program);
  static std::expected<Helper, std::string> launch(const std::filesystem::path& program);
  static std::expected<EngineReply, std::string> read_reply(Helper& helper, std::chrono::milliseconds limit);
  static void stop(Helper& helper, std::chrono::milliseconds limit);
  std::expected<void, std::string> exchange(const EngineRequest& request);

  std::filesystem::path program_;
  Helper helper_;
};

}  // namespace zelvan::gnome
