// Writing to the terminal or the output pipe of a program.
#pragma once

#include <string_view>

namespace murmlix {

// Writes all bytes, retrying interrupted and short writes, so that no escape sequence is left
// cut. False when the descriptor took no more (a closed pipe, a terminal gone).
bool write_all(int fd, std::string_view bytes);

}  // namespace murmlix
