// DOS matches file names without regard to letter case; these find a name's spelling on disk.
// The exact spelling is tried first so the usual case costs no directory scan.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace murmlix {

// The name as a C string. Bad file name when it holds a NUL, where the system would cut it short
// and reach another file.
std::string checked_file_name(std::string_view name);

// The entry of the current directory whose name equals name ignoring ASCII case, if any; of
// several, the first in byte order, so the choice does not depend on directory order.
std::optional<std::string> find_ignoring_case(const std::string& name);

// open(2) under the same matching, costing a single open when the exact spelling exists. With
// O_CREAT in flags, a missing file is created under the given spelling. name: in, the name asked
// for; out, the spelling opened. Returns the descriptor, or -1 with errno set.
int open_ignoring_case(std::string& name, int flags);

}  // namespace murmlix
