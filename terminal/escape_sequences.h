// Pieces of the ECMA-48 sequences the renderers write.
#pragma once

#include <string>
#include <string_view>

namespace murmlix {

// The terminal's own colours (SGR 0), the window erased (ED 2), the cursor home.
inline constexpr std::string_view kBlank = "\x1b[0m\x1b[2J\x1b[H";

// A parameter in decimal.
void append_number(int value, std::string& out);

// CUP: the cursor to row, column (from 1).
void append_cursor_position(int row, int column, std::string& out);

}  // namespace murmlix
