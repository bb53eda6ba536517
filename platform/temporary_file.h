// The hidden file a replacement is written into, beside its target: ".<name>.<pid>.<n>". Its
// writer holds a lock on it while it writes, which the system drops however the writer ends,
// SIGKILL included; from the close to the rename its process id shows it still runs. So a
// temporary that nobody locks and whose process is gone is a leftover, even where process ids
// come round again or writers run in other process-id namespaces.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/unique_fd.h"

namespace murmlix {

class TemporaryFile {
 public:
  // Creates and locks a new temporary beside target, under a name no other writer uses.
  explicit TemporaryFile(const std::string& target);
  // Removes the file unless it was renamed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  // The file as it was created: its owner and permissions.
  const struct stat& created() const { return created_; }
  // Closes the descriptor written through, which reports what a file system could not store.
  // Returns close(2)'s result.
  int close_for_writing();
  // Renames the file over target, atomically, and lets go of it. Returns rename(2)'s result.
  int rename_over(const std::string& target);

 private:
  std::string path_;
  UniqueFd fd_;
  struct stat created_ {};
};

// Removes the temporaries of target whose writers have ended.
// Best effort: what it cannot remove stays for a later replacement.
void remove_leftover_temporaries(const std::string& target) noexcept;

// Removes the temporary being written, for a signal handler that ends the program before the
// destructor can run. Async-signal-safe.
void remove_unfinished_temporary() noexcept;

}  // namespace murmlix
