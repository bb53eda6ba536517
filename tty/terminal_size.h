// The size of the terminal window on a descriptor.
#pragma once

#include <optional>
#include <utility>

namespace murmlix {

// Rows and columns; nullopt when fd is not a terminal or the terminal does not know (0).
std::optional<std::pair<int, int>> terminal_size(int fd);

}  // namespace murmlix
