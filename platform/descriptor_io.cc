/*
 * Asks poll(2) about one descriptor; a timeout and a failed call, EINTR included, both come back
 * as false.
 */
#include "platform/descriptor_io.h"

#include <poll.h>

namespace murmlix {

bool ready(int fd, short events, int timeout_ms) {
  pollfd wanted{fd, events, 0};
  return ::poll(&wanted, 1, timeout_ms) > 0 && wanted.revents != 0;
}

}  // namespace murmlix
