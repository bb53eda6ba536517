/*
 * Asks the kernel through TIOCGWINSZ; one zero dimension discards the other too, so 25 by 0 gives
 * nullopt.
 */
#include "tty/terminal_size.h"

#include <sys/ioctl.h>

namespace murmlix {

std::optional<std::pair<int, int>> terminal_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return std::pair<int, int>{size.ws_row, size.ws_col};
}

}  // namespace murmlix
