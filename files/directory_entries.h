// A directory's names, read with getdents64 into a buffer on the stack: readdir(3) would allocate
// 32 KiB, which the leftover scan of every logon would pay for.
#pragma once

#include <dirent.h>
#include <fcntl.h>

#include <string>

#include "files/system_calls.h"
#include "process/unique_fd.h"

namespace murmlix {

// Calls visit with the name of each entry, "." and ".." too; false when the directory cannot be
// opened.
template <typename Visit>
bool for_each_entry(const std::string& directory, Visit&& visit) {
  UniqueFd entries(system_calls.open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!entries.valid()) return false;
  alignas(dirent64) char buffer[4096];
  for (long size; (size = system_calls.getdents64(entries.get(), buffer, sizeof buffer)) > 0;) {
    for (long offset = 0; offset < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      visit(static_cast<const char*>(entry->d_name));
    }
  }
  return true;
}

}  // namespace murmlix
