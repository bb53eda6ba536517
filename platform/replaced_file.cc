/*
 * Waits before a repeated lookup, doubling the wait each time, and reads a directory through while
 * discarding its entries; neither reports a failure.
 */
#include "platform/replaced_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace murmlix {

void pause_before_lookup(int lookups_made) noexcept {
  // 1 ms after the first lookup, 2 ms after the second, 64 ms after the seventh; lookups_made must
  // be at least 1.
  const long nanoseconds = 1'000'000L << (lookups_made - 1);
  timespec pause{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void refresh_entries(const std::string& directory) noexcept {
  UniqueFd entries(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!entries.valid()) return;
  alignas(dirent64) char buffer[4096];
  long size = 0;
  do {
    size = ::syscall(SYS_getdents64, entries.get(), buffer, sizeof buffer);
  } while (size > 0);
}

}  // namespace murmlix
