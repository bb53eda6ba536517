// A colour as a test reads it off a screen, in the console's numbering: foreground 0 to 15,
// plus 16 when blinking, on background 0 to 15 (8 to 15 show as 0 to 7). -1 for a colour no
// console colour shows as (a terminal's default).
#pragma once

#include <ostream>

namespace murmlix::test {

struct ShownColour {
  int foreground;
  int background;
  bool operator==(const ShownColour&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownColour& colour) {
  return out << colour.foreground << " on " << colour.background;
}

}  // namespace murmlix::test
