#include "native/linux/shared/timed_connect.h"

#include <pthread.h>

#include <csignal>
#include <system_error>
#include <thread>

namespace zelvan::linux_shared {

bool start_detached_thread(std::function<void()> body) {
  // The new thread inherits the signal mask in force when it starts.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

}  // namespace zelvan::linux_shared
