#include "process/terminal_settings.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace murmlix {

int set_terminal_settings(int fd, const termios& settings) noexcept {
  int result;
  do {
    result = ::tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool holds_terminal(int fd) noexcept {
  const int saved_errno = errno;
  // Not the controlling terminal (or not a terminal, or hung up): no job control applies.
  const pid_t foreground = ::tcgetpgrp(fd);
  const bool held = foreground < 0 || foreground == ::getpgrp();
  errno = saved_errno;
  return held;
}

}  // namespace murmlix
