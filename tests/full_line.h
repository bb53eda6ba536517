// A line whose reader stops reading, for the tests of callers who hold a door's output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace murmlix::test {

// Fills fd's way to a reader that never reads, until it takes no more. A terminal moves what
// it took on to the reader's side a little later, so it is filled again until it stays full.
// The descriptor's flags are as they were afterwards.
inline void fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, '.');
  for (int round = 0; round < 50; ++round) {
    bool took_more = false;
    for (int i = 0; i < 100000 && ::write(fd, block.data(), block.size()) > 0; ++i)
      took_more = true;
    for (int i = 0; i < 4096 && ::write(fd, ".", 1) > 0; ++i) took_more = true;
    if (!took_more && round > 0) break;
    ::usleep(20000);
  }
  ::fcntl(fd, F_SETFL, flags);
}

}  // namespace murmlix::test
