/* The portable Linux build links against glibc 2.31 (cmake/portable-linux.cmake), but the C++
   library's static archive was built against a newer glibc and asks for two of its symbols.
   They are defined here, in the executable, where the linker finds them first. */
#include <errno.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/types.h>

/* glibc 2.32's hint that the process has only one thread. 0 keeps the C++ library on its
   atomic reference counts, which is right however many threads there are. */
char __libc_single_threaded = 0;

/* glibc 2.36's arc4random, on which std::random_device falls back where the processor offers
   no RDRAND or RDSEED: the kernel's random bytes, as glibc's own takes them. */
unsigned int arc4random(void) {
  unsigned int value;
  size_t filled = 0;
  while (filled < sizeof value) {
    ssize_t got = getrandom((char*)&value + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += (size_t)got;
    } else if (errno != EINTR) {
      abort(); /* as glibc's does: no caller can go on without random bytes */
    }
  }
  return value;
}
