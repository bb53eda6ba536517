/*
 * Feeds a program's output to the emulator and reads its cells back as UTF-8 text and console
 * colour numbers, so a reading is only as fresh as the last catch_up.
 */
#include "tests/emulated_screen.h"

namespace murmlix::test {
namespace {

// ANSI numbers the colour bits red 1, green 2, blue 4; the console blue 1, green 2, red 4.
int console_colour(const VTermColor& colour) {
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  const int index = colour.indexed.idx;
  // Red and blue swap ends while green and the bright bit stay: 1 becomes 4, 6 becomes 3, 9
  // becomes 12.
  return (index & 1 ? 4 : 0) | (index & 2) | (index & 4 ? 1 : 0) | (index & 8);
}

// Handles codes up to 0xFFFF, three bytes at most: 0x2588 gives E2 96 88.
void append_utf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void EmulatedScreen::catch_up(const std::string& written) {
  // The caller passes the whole output each time, not just the new piece, since seen_ is an offset
  // into it.
  if (written.size() <= seen_) return;
  terminal_.feed(std::string_view(written).substr(seen_));
  seen_ = written.size();
}

std::string EmulatedScreen::text(int row, int first, int last) const {
  std::string out;
  for (int column = first; column <= last; ++column) {
    const char32_t shown = terminal_.character(row, column);
    append_utf8(shown == 0 ? U' ' : shown, out);
  }
  return out;
}

ShownColour EmulatedScreen::colour(int row, int column) const {
  const VTermScreenCell cell = terminal_.cell(row, column);
  int foreground = console_colour(cell.fg);
  // Bold with a base colour is how terminals of 8 colours show the bright ones.
  if (cell.attrs.bold && foreground >= 0 && foreground < 8) foreground += 8;
  // Blink adds 16, so bold blinking red goes 1, 4, 12, 28; -1 stays -1.
  return {foreground >= 0 && cell.attrs.blink ? foreground + 16 : foreground,
          console_colour(cell.bg)};
}

}  // namespace murmlix::test
