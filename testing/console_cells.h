// What a console model shows, for the tests of the features that draw on it.
#pragma once

#include <string>
#include <string_view>

#include "common/console.h"
#include "testing/shown_colour.h"

namespace murmlix::test {

// The glyphs of row, columns first to last.
inline std::string shown(const Console& console, int row, int first = 1,
                         int last = Console::kColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(console.cell(row, column).glyph));
  }
  return text;
}

inline ShownColour colour_at(const Console& console, int row, int column) {
  const Cell& cell = console.cell(row, column);
  return {cell.foreground, cell.background};
}

// The first column from first to last whose colour differs, or 0 when all have this colour.
inline int first_column_not_in(const Console& console, ShownColour colour, int row, int first,
                               int last) {
  for (int column = first; column <= last; ++column) {
    if (!(colour_at(console, row, column) == colour)) return column;
  }
  return 0;
}

}  // namespace murmlix::test
