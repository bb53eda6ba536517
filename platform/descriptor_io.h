// Waits on one descriptor, for the lines COM1 may be.
#pragma once

namespace murmlix {

// Whether fd is ready for events (POLLIN, POLLOUT) within timeout_ms (0: now, -1: no limit), or
// has hung up or failed, so that the next read or write tells which. False when a signal cut
// the wait short.
bool ready(int fd, short events, int timeout_ms);

}  // namespace murmlix
