// The hidden file a replacement is written into, beside its target: ".<name>.<k>", the first k
// from 0 up that no live writer holds. Its writer locks it at once and holds the lock until it
// has been renamed over the target; the system drops the lock however the writer ends, SIGKILL
// included. So a temporary nobody locks and nobody has written for a few seconds is a leftover,
// wherever its writer ran, and the next writer that comes to its name reclaims it: no directory
// is read to find one, and no more of them exist for a target than writers ran at once.
// Whoever removes or renames one does it holding the lock, exclusive, and having found under it
// that the name still leads to the file locked; so nobody ever takes a file that is not his.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/error.h"
#include "process/signal_undo.h"
#include "process/unique_fd.h"

namespace murmlix {

// The directory refuses the new entry (EACCES, EPERM or EROFS from its creation).
class EntryRefused : public Failure {
 public:
  using Failure::Failure;
};

class TemporaryFile {
 public:
  // Creates and locks a new temporary beside target, reclaiming the leftovers on its way; a name
  // that cannot be created for any other cause than a refusal is passed over like a taken one.
  // EntryRefused when the directory takes no new file; Too many files when every name is taken,
  // else the failure of the last name's creation.
  explicit TemporaryFile(const std::string& target);
  // Removes the file unless it was renamed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Open for writing; -1 once closed.
  int fd() const { return fd_.get(); }
  // The file as it was created: its owner and permissions.
  const struct stat& created() const { return created_; }
  // Closes the descriptor written through, which reports what a file system could not store,
  // and keeps the lock on the file until the rename. Returns close(2)'s result.
  int close_for_writing();
  // Renames the file over target, atomically, and lets go of it. Returns rename(2)'s result, or
  // -1 with errno ENOENT, renaming nothing, when its name no longer leads to it.
  int rename_over(const std::string& target);

 private:
  std::string path_;
  UniqueFd fd_;
  UniqueFd lock_holder_;  // the same open file, holding its lock after fd_ is closed
  struct stat created_ {};
  TemporaryToRemove registered_;  // for an ending signal, from creation to rename
};

// Removes the temporaries of targets (names of directory) left by writers that have ended, by
// reading the directory: for the sysop's runs, which also find those of earlier versions
// (".<name>.<pid>.<n>") and any left above a name in use. Best effort: what it cannot remove stays.
void sweep_leftover_temporaries(const std::string& directory,
                                std::initializer_list<std::string_view> targets) noexcept;

}  // namespace murmlix
