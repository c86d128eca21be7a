#include "native/linux/shared/timed_connect.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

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

bool open_wake_pipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    fds[0] = fds[1] = -1;
    return false;
  }
  return true;
}

void signal_wake_pipe(int write_fd) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(write_fd, &byte, 1);
}

void close_wake_pipe(int (&fds)[2]) {
  for (int& fd : fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace zelvan::linux_shared
