// On a network or cluster file system another machine may give a name to a new file between our
// lookup of the name and our use of what it found: the old file's handle then answers ESTALE, or
// the file is gone when opened. Looking the name up again finds the file it names now.
#pragma once

#include "common/error.h"

namespace murmlix {

// The file a name led to is no longer the one under that name. Reported as the failure of the
// call that found out, once looking again has not helped.
class FileReplaced : public Failure {
 public:
  using Failure::Failure;
};

inline constexpr int kLookupsOfAReplacedFile = 8;

// Runs attempt, which looks a file up by name and uses it, once more each time the file it
// found turns out replaced, at most kLookupsOfAReplacedFile times in all.
template <typename Attempt>
auto again_while_replaced(Attempt&& attempt) {
  for (int lookups = 1;; ++lookups) {
    try {
      return attempt();
    } catch (const FileReplaced&) {
      if (lookups == kLookupsOfAReplacedFile) throw;
    }
  }
}

}  // namespace murmlix
