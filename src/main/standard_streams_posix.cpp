#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "main/standard_streams.h"

namespace zelvan {

void set_up_standard_streams() { std::signal(SIGPIPE, SIG_IGN); }

// A descriptor of 0, 1 or 2 that is closed would be taken by the next one opened, the X
// connection say, and replies would then be written into the X protocol stream.
void fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace zelvan
