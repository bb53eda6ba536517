/*
 * Turns a name as given into a path for the system calls, and finds its spelling on disk with at
 * most two lstat probes before falling back to reading the whole directory.
 */
#include "files/file_names.h"

#include <sys/stat.h>

#include "common/ascii.h"
#include "common/error.h"
#include "files/directory_entries.h"
#include "files/system_calls.h"

namespace murmlix {

std::string checked_file_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) raise(ErrorCode::kBadFileName);
  return std::string(name);
}

std::string path_in(const std::string& directory, std::string_view name) {
  if (directory == ".") return std::string(name);
  std::string path = directory;
  // "board" and "board/" both give "board/x".
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name) {
  if (name.find('/') != std::string::npos) return std::nullopt;  // not an entry of directory
  // A directory's other files would cost every logon a read of all their names.
  for (std::string spelled : {ascii_lower(name), ascii_upper(name)}) {
    struct stat status;
    // The name's own spelling is not probed: asked for rumors.txt, this returns RUMORS.TXT when
    // both exist, so a caller that prefers the exact spelling must try it first.
    if (spelled != name && system_calls.lstat(path_in(directory, spelled).c_str(), &status) == 0) {
      return spelled;
    }
  }
  std::optional<std::string> found;
  for_each_entry(directory, [&](std::string_view entry_name) {
    if (equal_ignoring_case(entry_name, name) && (!found || entry_name < *found)) {
      found = std::string(entry_name);
    }
  });
  return found;
}

}  // namespace murmlix
