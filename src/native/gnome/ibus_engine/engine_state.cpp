#include "native/gnome/ibus_engine/engine_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

namespace zelvan::gnome {
namespace {

std::string failure(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::expected<EngineStatePaths, std::string> engine_state_paths(const char* runtime_dir) {
  if (runtime_dir == nullptr || *runtime_dir == '\0') {
    return std::unexpected("XDG_RUNTIME_DIR is not set: the input-method engine has nowhere to note the user's engine");
  }
  const std::filesystem::path dir(runtime_dir);
  return EngineStatePaths{dir / "zelvan-desktop-ibus-engine.state", dir / "zelvan-desktop-ibus-engine.lock"};
}

bool switch_left_in_place(std::string_view current_global_engine) {
  return current_global_engine.empty() || current_global_engine.starts_with(kEngineNamePrefix);
}

std::expected<std::optional<std::string>, std::string> read_saved_engine(const std::filesystem::path& state) {
  std::ifstream in(state, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(failure("cannot read", state));
  }
  std::string engine((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!engine.empty() && engine.back() == '\n') engine.pop_back();
  return std::optional<std::string>(std::move(engine));
}

std::expected<void, std::string> write_saved_engine(const std::filesystem::path& state, std::string_view engine) {
  std::filesystem::path partial = state;
  partial += ".new";
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(failure("cannot create", partial));
  std::string line(engine);
  line += '\n';
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(partial.c_str(), state.c_str()) != 0) {
    const std::string reason = failure("cannot write", state);
    unlink(partial.c_str());
    return std::unexpected(reason);
  }
  return {};
}

std::expected<void, std::string> remove_saved_engine(const std::filesystem::path& state) {
  if (unlink(state.c_str()) != 0 && errno != ENOENT) return std::unexpected(failure("cannot remove", state));
  return {};
}

std::expected<EngineLock, std::string> EngineLock::acquire(const std::filesystem::path& lock,
                                                           std::chrono::milliseconds limit) {
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(failure("cannot open", lock));
  // flock has no time limit of its own: the other holder is an engine amid one commit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const std::string reason = failure("cannot lock", lock);
      close(fd);
      return std::unexpected(reason);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return std::unexpected("another zelvan-desktop server kept typing through IBus for longer than " +
                             std::to_string(limit.count()) + " ms");
    }
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  return EngineLock(fd);
}

EngineLock::EngineLock(EngineLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

EngineLock& EngineLock::operator=(EngineLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

EngineLock::~EngineLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace zelvan::gnome
