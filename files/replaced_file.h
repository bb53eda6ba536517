// On a network or cluster file system another machine may give a name to a new file between our
// lookup of the name and our use of what it found: the old file's handle then answers ESTALE, or
// the file is gone when opened. Looking the name up again finds the file it names now, once the
// kernel's cached entry for the name is refreshed too.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "files/file_lookup.h"
#include "files/file_names.h"

namespace murmlix {

// The file a name led to is no longer the one under that name. Reported as the failure of the
// call that found out, once looking again has not helped.
class FileReplaced : public Failure {
 public:
  using Failure::Failure;
};

inline constexpr int kLookupsOfAReplacedFile = 8;

// Reads a directory through, for the entries a FUSE file system sends along with the names
// (readdirplus): the kernel then drops its cached entry of a name now given to another file,
// which a lookup alone would go on finding for a second. Does nothing elsewhere; raises nothing.
void refresh_entries(const std::string& directory) noexcept;

// Waits 1 ms before the second lookup, twice as long before each further one (127 ms in all),
// so a replacement under way elsewhere has time to end.
void pause_before_lookup(int lookups_made) noexcept;

// Looks name up in board_directory and runs use on what was found; again, with the directory's
// entries refreshed, each time the file found turns out replaced, at most kLookupsOfAReplacedFile
// times in all. The lookup itself may find out: a client that checks each name with its servers
// answers ESTALE when the name moved on to another file between its check and its reply.
template <typename Use>
auto use_found_file(const std::string& board_directory, std::string_view name, Use&& use) {
  std::string directory = holding_directory(path_in(board_directory, name));
  for (int lookups = 1;; ++lookups) {
    try {
      FoundFile file = find_file(board_directory, name);
      directory = holding_directory(file.path);
      return use(file);
    } catch (const FileReplaced&) {
      if (lookups == kLookupsOfAReplacedFile) throw;
      pause_before_lookup(lookups);
      refresh_entries(directory);
    }
  }
}

}  // namespace murmlix
