// For the editor tests: scripted keys written as one string, and what a console model shows.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/console.h"
#include "testing/fake_keyboard.h"

namespace murmlix::test {

// Each byte is a key, except that 00h and the byte after it are one extended key, as the poll
// gives them ("\0H" is Up).
inline void queue_keys(FakeKeyboard& keyboard, std::string_view script) {
  for (std::size_t i = 0; i < script.size(); ++i) {
    const std::size_t length = script[i] == '\0' ? 2 : 1;
    keyboard.keys.emplace_back(script.substr(i, length));
    i += length - 1;
  }
}

// The glyphs of row, columns first to last.
inline std::string shown(const Console& console, int row, int first = 1,
                         int last = Console::kColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(console.cell(row, column).glyph));
  }
  return text;
}

struct Colour {
  int foreground;
  int background;
  bool operator==(const Colour&) const = default;
};

inline Colour colour_at(const Console& console, int row, int column) {
  const Cell& cell = console.cell(row, column);
  return {cell.foreground, cell.background};
}

// The first column from first to last whose colour differs, or 0 when all have this colour.
inline int first_column_not_in(const Console& console, Colour colour, int row, int first,
                               int last) {
  for (int column = first; column <= last; ++column) {
    if (!(colour_at(console, row, column) == colour)) return column;
  }
  return 0;
}

inline std::ostream& operator<<(std::ostream& out, const Colour& colour) {
  return out << colour.foreground << " on " << colour.background;
}

}  // namespace murmlix::test
