#include "lines/descriptor_io.h"

#include <poll.h>
#include <sys/ioctl.h>

namespace murmlix {

bool ready(int fd, short events, int timeout_ms) {
  pollfd wanted{fd, events, 0};
  return ::poll(&wanted, 1, timeout_ms) > 0 && wanted.revents != 0;
}

bool other_end_gone(int input, int output) {
  // POLLRDHUP is a socket's peer that shut down or closed its side; poll alone never reports
  // it, and a write into such a connection succeeds.
  constexpr short kEnded = POLLHUP | POLLRDHUP | POLLERR;
  pollfd ends[] = {{input, POLLRDHUP, 0}, {output, POLLRDHUP, 0}};
  const nfds_t count = input == output ? 1 : 2;
  if (::poll(ends, count, 0) <= 0) return false;
  // An output is gone only with its reader: a peer that shut down its sending side (the same
  // socket as the input, under another number) may still read, and the input tells the rest.
  if (count == 2 && (ends[1].revents & (POLLHUP | POLLERR)) != 0) return true;
  if ((ends[0].revents & POLLERR) != 0) return true;
  if ((ends[0].revents & kEnded) == 0) return false;
  // What the caller sent before the end is still to be read, an item for E among it.
  int left = 0;
  return ::ioctl(input, FIONREAD, &left) != 0 || left == 0;
}

}  // namespace murmlix
