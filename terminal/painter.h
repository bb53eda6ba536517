// The one differential painter of the full-screen pictures, the text screen and the graphics
// screen alike: it keeps a shadow of what the terminal shows and writes only the cells that
// look different, with the cursor moves, colours and glyphs the terminal's capabilities allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "common/terminal_capabilities.h"

namespace murmlix {

// A colour as a terminal is told it: one of its numbered colours (0-7 the ANSI colours in ANSI
// order, 8-15 their bright forms, up to 255 where it has that many), a 24-bit colour, or its
// own default, which is what an erase leaves where erases do not paint the current background.
struct TerminalColour {
  enum class Kind : std::uint8_t { kDefault, kNumbered, kRgb };
  Kind kind = Kind::kDefault;
  std::uint8_t number = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  static TerminalColour numbered(int number) {
    return {Kind::kNumbered, static_cast<std::uint8_t>(number)};
  }
  static TerminalColour rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {Kind::kRgb, 0, red, green, blue};
  }
  bool operator==(const TerminalColour&) const = default;
};

struct PaintedCell {
  unsigned char glyph = ' ';
  TerminalColour foreground;
  TerminalColour background;
  bool blink = false;
  bool operator==(const PaintedCell&) const = default;
};

class Painter {
 public:
  Painter(const TerminalCapabilities& capabilities, Charset charset, int rows, int columns);

  const TerminalCapabilities& capabilities() const { return capabilities_; }

  // Where the picture wants cell row, column (from 1) to look like wanted: appended to out when
  // it looks different from what the terminal shows. Cells are best given row by row.
  void paint(int row, int column, const PaintedCell& wanted, std::string& out);
  // Erases the screen in a pen of that background and homes the cursor. Where erases paint the
  // current background the terminal then shows blanks in it, elsewhere in its default.
  void clear(TerminalColour background, std::string& out);
  // The cursor to row, column, unless it stands there.
  void move(int row, int column, std::string& out);
  // The terminal's own colours and attributes again (SGR 0).
  void reset_pen(std::string& out);
  // Takes nothing shown for granted: every cell as unknown, and the pen and the cursor.
  void forget();
  // The cell as unknown, so that the next paint writes it whatever it looks like.
  void forget_cell(int row, int column) { shown_[index(row, column)].reset(); }

  // The lowest row showing anything but blanks on black or on the default background; 0 when
  // there is none.
  int lowest_drawn_row() const;

 private:
  // What the terminal is told for a cell: its colours as SGR can say them here.
  struct Pen {
    TerminalColour foreground;
    TerminalColour background;
    bool bold = false;
    bool blink = false;
    bool operator==(const Pen&) const = default;
  };

  Pen pen_for(const PaintedCell& cell) const;
  void append_pen(const Pen& pen, std::string& out);
  void append_colour(const TerminalColour& colour, int base, int bright_base, int extended,
                     std::string& out) const;
  std::string_view glyph_text(unsigned char glyph) const;
  bool looks_same(const std::optional<PaintedCell>& shown, const PaintedCell& wanted) const;
  // Where cell row, column is kept in shown_.
  std::size_t index(int row, int column) const;

  TerminalCapabilities capabilities_;
  Charset charset_;
  int rows_;
  int columns_;
  std::vector<std::optional<PaintedCell>> shown_;  // none: not known
  std::optional<Pen> pen_;
  struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
  };
  std::optional<Position> cursor_;
};

}  // namespace murmlix
