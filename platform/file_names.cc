/*
 * Refuses names that a C string would cut short, and scans the current directory for an entry
 * matching a name in any ASCII case.
 */
#include "platform/file_names.h"

#include <dirent.h>

#include <cerrno>

#include "common/ascii.h"
#include "common/error.h"

namespace murmlix {
namespace {}  // namespace

std::string checked_file_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) raise(ErrorCode::kBadFileName);
  return std::string(name);
}

std::optional<std::string> find_ignoring_case(const std::string& name) {
  if (name.find('/') != std::string::npos) return std::nullopt;  // not an entry of "."
  DIR* directory = ::opendir(".");
  if (directory == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(directory)) {
    std::string_view entry_name = entry->d_name;
    if (equal_ignoring_case(entry_name, name) && (!found || entry_name < *found)) {
      // Copied because the next readdir may overwrite the entry. A later match replaces it only
      // when smaller, as RUMORS.TXT replaces Rumors.Txt.
      found = std::string(entry_name);
    }
  }
  ::closedir(directory);
  return found;
}

}  // namespace murmlix
