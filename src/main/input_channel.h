// The line loop's standard input: a wait for input that a timeout bounds and a stop
// descriptor ends, and the read after it; and the writes of its replies. poll on POSIX
// systems; on Windows, whose pipes cannot be waited on, threads that read ahead.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zelvan {

class InputChannel {
 public:
  // `stop_fd` is -1 where no stop can come.
  InputChannel(int fd, int stop_fd);
  InputChannel(const InputChannel&) = delete;
  InputChannel& operator=(const InputChannel&) = delete;
  ~InputChannel();

  enum class Wait { readable, timed_out, stopped };
  // Until input (or its end, or an error) can be read, `timeout` passes (never without one) or
  // the stop descriptor becomes readable.
  Wait wait(std::optional<std::chrono::milliseconds> timeout);
  // The bytes read into `into`, 0 at the end of input, or the errno of the failure (EINTR:
  // read again).
  std::expected<std::size_t, int> read(std::span<char> into);

  // What the channel's threads share with it, where it has threads.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Writes all of `bytes` to `fd`; false when a write fails.
bool write_all(int fd, std::string_view bytes);

}  // namespace zelvan
