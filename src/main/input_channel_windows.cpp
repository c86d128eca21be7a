// A thread reads standard input ahead, one chunk at a time, and another waits on the stop
// descriptor: Windows cannot wait on an anonymous pipe, which is what a client's standard
// input is. The threads are detached and outlive the channel (a read cannot be cancelled);
// they end with the process. They read the system's handles, not the C library's descriptors,
// whose locks a read would hold while the process exits.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "main/input_channel.h"

namespace zelvan {

struct InputChannel::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> chunk = std::vector<char>(1 << 16);
  std::size_t begin = 0;
  std::size_t end = 0;
  bool finished = false;  // the last read gave the end of input or an error
  int error = 0;
  bool stopped = false;
};

namespace {

// The bytes read, 0 at the end of input, or -1 with the errno of a failure in `error`.
int read_handle(HANDLE handle, char* into, std::size_t size, int& error) {
  DWORD read = 0;
  if (ReadFile(handle, into, static_cast<DWORD>(size), &read, nullptr)) return static_cast<int>(read);
  const DWORD failure = GetLastError();
  // A pipe whose writer has closed it ends the input, as does the end of a file.
  if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
  error = failure == ERROR_INVALID_HANDLE ? EBADF : EIO;
  return -1;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

void read_ahead(const std::shared_ptr<InputChannel::State>& state, HANDLE input) {
  std::vector<char> buffer(state->chunk.size());
  for (;;) {
    int error = 0;
    const int n = read_handle(input, buffer.data(), buffer.size(), error);
    std::unique_lock lock(state->mutex);
    if (n > 0) {
      std::memcpy(state->chunk.data(), buffer.data(), static_cast<std::size_t>(n));
      state->begin = 0;
      state->end = static_cast<std::size_t>(n);
    } else {
      state->finished = true;
      state->error = error;
    }
    state->changed.notify_all();
    if (n <= 0) return;
    // The next read waits until this chunk has been taken.
    state->changed.wait(lock, [&] { return state->begin == state->end; });
  }
}

void wait_for_stop(const std::shared_ptr<InputChannel::State>& state, HANDLE stop) {
  char byte;
  int error = 0;
  read_handle(stop, &byte, 1, error);
  const std::lock_guard lock(state->mutex);
  state->stopped = true;
  state->changed.notify_all();
}

}  // namespace

InputChannel::InputChannel(int fd, int stop_fd) : state_(std::make_shared<State>()) {
  std::thread(read_ahead, state_, handle_of(fd)).detach();
  if (stop_fd >= 0) std::thread(wait_for_stop, state_, handle_of(stop_fd)).detach();
}

InputChannel::~InputChannel() = default;

InputChannel::Wait InputChannel::wait(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(state_->mutex);
  const auto ready = [&] { return state_->stopped || state_->begin < state_->end || state_->finished; };
  if (!timeout) {
    state_->changed.wait(lock, ready);
  } else if (!state_->changed.wait_for(lock, *timeout, ready)) {
    return Wait::timed_out;
  }
  return state_->stopped ? Wait::stopped : Wait::readable;
}

std::expected<std::size_t, int> InputChannel::read(std::span<char> into) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->begin < state_->end || state_->finished; });
  if (state_->begin == state_->end) {
    if (state_->error != 0) return std::unexpected(state_->error);
    return 0;
  }
  const std::size_t n = std::min(into.size(), state_->end - state_->begin);
  std::memcpy(into.data(), state_->chunk.data() + state_->begin, n);
  state_->begin += n;
  if (state_->begin == state_->end) state_->changed.notify_all();
  return n;
}

bool write_all(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - written, INT_MAX));
    const int n = _write(fd, bytes.data() + written, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zelvan
