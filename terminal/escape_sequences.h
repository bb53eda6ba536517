// Pieces of the ECMA-48 sequences the renderers write.
#pragma once

#include <string>

namespace murmlix {

// A parameter in decimal.
void append_number(int value, std::string& out);

// CUP: the cursor to row, column (from 1).
void append_cursor_position(int row, int column, std::string& out);

}  // namespace murmlix
