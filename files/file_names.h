// DOS matches file names without regard to letter case; these find a name's spelling on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace murmlix {

// The name as a C string. Bad file name when it holds a NUL, where the system would cut it short
// and reach another file.
std::string checked_file_name(std::string_view name);

// Where name lies in directory (a path, never empty), as the system calls take it: name itself
// in ".", the current one, so its paths read as they always have.
std::string path_in(const std::string& directory, std::string_view name);

// The entry of directory whose name equals name ignoring ASCII case, if any: its
// all-lower-case or all-upper-case spelling when there is one, which a DOS copy gives, found
// without reading the directory; else, of several, the first in byte order, so the choice does
// not depend on directory order. The entry's name, without the directory.
std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name);

}  // namespace murmlix
