// Waits on one descriptor, for the lines COM1 may be.
#pragma once

namespace murmlix {

// Whether fd is ready for events (POLLIN, POLLOUT) within timeout_ms (0: now, -1: no limit), or
// has hung up or failed, so that the next read or write tells which. False when a signal cut
// the wait short.
bool ready(int fd, short events, int timeout_ms);

// Whether the caller at the other end of a line has gone, as seen now: the input ended (shut
// down, closed or hung up, with nothing left before its end) or reset, or the output's reader
// shut it down, closed or reset it. Input and output may be one descriptor. A file or /dev/null
// has no other end and never goes.
bool other_end_gone(int input, int output);

}  // namespace murmlix
