// A connection's setup, run on a thread of its own and waited for within a time limit. The
// libraries' connect calls wait without one, and a server that takes no new client (an X
// server under another client's grab, a compositor that stopped with its queue of waiting
// clients full) would hang the caller. A setup not done in time stays pending: the next wait
// is on it again rather than on another.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "native/stop_request.h"

namespace zelvan::linux_shared {

// Starts `body` on a detached thread that takes no signals, so that they reach the threads
// that handle them. False when no thread could be started.
bool start_detached_thread(std::function<void()> body);

// A pipe whose read end becomes readable when the write end is signalled, so that a wait for
// a setup's thread can watch for a stop as well. Both ends close on exec; false without one.
bool open_wake_pipe(int (&fds)[2]);
void signal_wake_pipe(int write_fd);
void close_wake_pipe(int (&fds)[2]);

enum class SetupWait {
  late,       // not done within the limit; still pending
  no_thread,  // no thread could be started for it
  stopped,    // the process is stopping; still pending
};

template <typename Handle>
class TimedConnect {
 public:
  struct Limits {
    std::chrono::milliseconds first;  // the first wait for a setup
    // Every later wait for a setup that already kept one waiting the whole limit, as for a
    // server that fell silent, so that one call is not answered twice as late.
    std::chrono::milliseconds again;
  };

  // `close` disposes of a handle nobody takes, on the setup's thread or in the destructor.
  TimedConnect(Limits limits, std::function<void(Handle)> close)
      : limits_(limits), close_(std::move(close)) {}
  TimedConnect(const TimedConnect&) = delete;
  TimedConnect& operator=(const TimedConnect&) = delete;

  ~TimedConnect() {
    if (!attempt_) return;
    std::lock_guard lock(attempt_->mutex);
    if (attempt_->handle) {
      attempt_->close(std::move(*attempt_->handle));
    } else {
      attempt_->abandoned = true;
    }
  }

  // The handle of the pending setup, or else of one `open` starts now, once it is done.
  std::expected<Handle, SetupWait> take(std::function<Handle()> open) {
    if (!attempt_) {
      auto attempt = std::make_shared<Attempt>();
      attempt->close = close_;
      if (!open_wake_pipe(attempt->finished) ||
          !start_detached_thread([attempt, open = std::move(open)] { attempt->finish(open()); })) {
        return std::unexpected(SetupWait::no_thread);
      }
      attempt_ = std::move(attempt);
    }
    const auto limit = waited_out_ ? limits_.again : limits_.first;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!attempt_->done()) {
      const WaitOutcome outcome = wait_readable(attempt_->finished[0], deadline);
      if (outcome == WaitOutcome::stopped) return std::unexpected(SetupWait::stopped);
      if (outcome == WaitOutcome::late) {
        waited_out_ = true;
        return std::unexpected(SetupWait::late);
      }
    }
    Handle handle = std::move(*attempt_->handle);
    attempt_.reset();
    waited_out_ = false;
    return handle;
  }

 private:
  // Shared with the setup's thread, which may outlive the TimedConnect.
  struct Attempt {
    Attempt() = default;
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() { close_wake_pipe(finished); }

    std::mutex mutex;
    int finished[2] = {-1, -1};    // readable once the setup is done
    std::optional<Handle> handle;  // set once the setup is done
    bool abandoned = false;        // nobody will take the handle: the thread closes it
    std::function<void(Handle)> close;

    bool done() {
      std::lock_guard lock(mutex);
      return handle.has_value();
    }

    void finish(Handle made) {
      std::lock_guard lock(mutex);
      if (abandoned) {
        close(std::move(made));
        return;
      }
      handle = std::move(made);
      signal_wake_pipe(finished[1]);
    }
  };

  Limits limits_;
  std::function<void(Handle)> close_;
  std::shared_ptr<Attempt> attempt_;
  // The pending setup already kept one wait the whole limit.
  bool waited_out_ = false;
};

}  // namespace zelvan::linux_shared
