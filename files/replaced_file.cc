/*
 * Provides the waiting and the directory read that use_found_file puts between two lookups.
 */
#include "files/replaced_file.h"

#include <time.h>

#include <cerrno>

#include "files/directory_entries.h"
#include "files/system_calls.h"

namespace murmlix {

void pause_before_lookup(int lookups_made) noexcept {
  // After the first lookup the shift is 0, giving 1 ms; after the seventh it gives 64 ms.
  const long nanoseconds = 1'000'000L << (lookups_made - 1);
  timespec pause{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
  while (system_calls.nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void refresh_entries(const std::string& directory) noexcept {
  for_each_entry(directory, [](const char*) {});
}

}  // namespace murmlix
