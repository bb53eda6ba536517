// A print channel: the console or an output file. A print statement is a sequence of items,
// each followed by ';' (nothing), ',' (zone) or, for the last item, a line end.
#pragma once

#include <cstddef>
#include <string_view>

namespace murmlix {

inline constexpr int kPrintZone = 14;

class Channel {
 public:
  virtual ~Channel() = default;
  // One item; on the console an item that does not fit the rest of the row starts a new one.
  virtual void item(std::string_view bytes) = 0;
  // The ',' separator: blanks up to the start of the next print zone.
  virtual void zone() = 0;
  // The end of a statement without a trailing separator.
  virtual void end_line() = 0;
};

}  // namespace murmlix

namespace murmlix {

// On a screen of `columns`, with the cursor at `column` (from 1; columns + 1 while a wrap is
// pending): whether an item of `size` bytes must start on a new row because it does not fit
// the rest of the row. A pending wrap starts the next glyph on a new row by itself.
inline bool item_starts_new_row(int column, int columns, std::size_t size) {
  return column != 1 && column <= columns && static_cast<int>(size) > columns + 1 - column;
}

// On a screen: the blanks of a zone move from `column`, or 0 when the move must become a line
// end because fewer than a whole zone would be left after it.
inline int zone_blanks_on_screen(int column, int columns) {
  const int from = column - 1;
  const int blanks = kPrintZone - from % kPrintZone;
  return columns - (from + blanks) < kPrintZone ? 0 : blanks;
}

// A statement of one item and a line end; an empty text prints an empty line.
inline void print_line(Channel& channel, std::string_view text) {
  channel.item(text);
  channel.end_line();
}

}  // namespace murmlix
