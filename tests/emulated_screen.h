// A terminal emulator (libvterm) fed with what a program wrote to its pseudo-terminal, so a
// test can read the screen as a sysop sees it: characters and colours by row and column.
#pragma once

#include <cstddef>
#include <string>

#include "testing/shown_colour.h"
#include "testing/vterm_terminal.h"

namespace murmlix::test {

class EmulatedScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Takes the part of everything written so far that it has not seen yet.
  void catch_up(const std::string& written);

  // Row 1 to 25, columns first to last, as UTF-8; an erased cell is a blank.
  std::string text(int row, int first = 1, int last = kColumns) const;
  ShownColour colour(int row, int column) const;

 private:
  VtermTerminal terminal_{kRows, kColumns};
  std::size_t seen_ = 0;
};

}  // namespace murmlix::test
