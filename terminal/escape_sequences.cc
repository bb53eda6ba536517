/*
 * Appends to the caller's string, so several sequences can gather in one buffer.
 */
#include "terminal/escape_sequences.h"

#include <charconv>

namespace murmlix {

void append_number(int value, std::string& out) {
  // The longest int, -2147483648, takes 11 characters; to_chars adds no terminator.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_cursor_position(int row, int column, std::string& out) {
  out += "\x1b[";
  append_number(row, out);
  out += ';';
  append_number(column, out);
  out += 'H';
}

}  // namespace murmlix
