#include "process/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace murmlix {

void make_standard_descriptors_safe() noexcept {
  // One system call tells which are closed: poll marks them POLLNVAL.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (::poll(standard, 3, 0) <= 0) return;
  for (const pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    // open(2) takes the lowest free number, which is this one: the lower ones are open by now.
    if (::open("/dev/null", O_RDWR) != descriptor.fd) _exit(0);
  }
}

}  // namespace murmlix
