// A print channel: the console or an output file. A print statement is a sequence of items,
// each followed by ';' (nothing), ',' (zone) or, for the last item, a line end.
#pragma once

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

// A statement of one item and a line end; an empty text prints an empty line.
inline void print_line(Channel& channel, std::string_view text) {
  channel.item(text);
  channel.end_line();
}

}  // namespace murmlix
