// A connection's setup, run on a thread of its own and waited for within a time limit. The
// libraries' connect calls wait without one, and a server that takes no new client (an X
// server under another client's grab, a compositor that stopped with its queue of waiting
// clients full) would hang the caller. A setup not done in time stays pending: the next wait
// is on it again rather than on another.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zelvan::linux_shared {

// Starts `body` on a detached thread that takes no signals, so that they reach the threads
// that handle them. False when no thread could be started.
bool start_detached_thread(std::function<void()> body);

enum class SetupWait {
  late,       // not done within the limit; still pending
  no_thread,  // no thread could be started for it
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
      if (!start_detached_thread([attempt, open = std::move(open)] { attempt->finish(open()); })) {
        return std::unexpected(SetupWait::no_thread);
      }
      attempt_ = std::move(attempt);
    }
    std::unique_lock lock(attempt_->mutex);
    const auto limit = attempt_->waited_out ? limits_.again : limits_.first;
    if (!attempt_->finished.wait_for(lock, limit, [&] { return attempt_->handle.has_value(); })) {
      attempt_->waited_out = true;
      return std::unexpected(SetupWait::late);
    }
    Handle handle = std::move(*attempt_->handle);
    lock.unlock();
    attempt_.reset();
    return handle;
  }

 private:
  // Shared with the setup's thread, which may outlive the TimedConnect.
  struct Attempt {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<Handle> handle;  // set once the setup is done
    bool abandoned = false;        // nobody will take the handle: the thread closes it
    bool waited_out = false;
    std::function<void(Handle)> close;

    void finish(Handle done) {
      std::lock_guard lock(mutex);
      if (abandoned) {
        close(std::move(done));
        return;
      }
      handle = std::move(done);
      finished.notify_all();
    }
  };

  Limits limits_;
  std::function<void(Handle)> close_;
  std::shared_ptr<Attempt> attempt_;
};

}  // namespace zelvan::linux_shared
