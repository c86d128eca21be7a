// What the input-method engine keeps outside itself, so that a killed engine never leaves the
// user without their own engine: while it is switched, a state file under $XDG_RUNTIME_DIR names
// the user's engine; a lock file serialises the engines of several servers in one session.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvan::gnome {

// The prefix of the engine names the helper registers with IBus (one name per process).
inline constexpr std::string_view kEngineNamePrefix = "zelvan-desktop";

struct EngineStatePaths {
  std::filesystem::path state;  // exists only while some engine is switched
  std::filesystem::path lock;
};

// The files in `runtime_dir`, which must be given: a session without $XDG_RUNTIME_DIR has
// nowhere private to keep them.
std::expected<EngineStatePaths, std::string> engine_state_paths(const char* runtime_dir);

// Whether a state file left by a killed engine should be acted on: IBus still has that
// engine's switch in place (one of ours, or none once IBus dropped the dead one), not an
// engine the user picked since.
bool switch_left_in_place(std::string_view current_global_engine);

// The user's engine as a state file names it; nothing when there is no file.
std::expected<std::optional<std::string>, std::string> read_saved_engine(const std::filesystem::path& state);
// Written whole or not at all (a new file renamed into place).
std::expected<void, std::string> write_saved_engine(const std::filesystem::path& state, std::string_view engine);
std::expected<void, std::string> remove_saved_engine(const std::filesystem::path& state);

// An exclusive lock on a file, held until destroyed (and released by the system when the
// process dies, so a killed engine never keeps it).
class EngineLock {
 public:
  // Waits at most `limit` for an engine of another server to finish its commit.
  static std::expected<EngineLock, std::string> acquire(const std::filesystem::path& lock,
                                                        std::chrono::milliseconds limit);
  EngineLock(EngineLock&& other) noexcept;
  EngineLock& operator=(EngineLock&& other) noexcept;
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
  ~EngineLock();

 private:
  explicit EngineLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zelvan::gnome
