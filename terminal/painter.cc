#include "terminal/painter.h"

#include "common/cp437.h"
#include "terminal/escape_sequences.h"

namespace murmlix {
namespace {

constexpr int kFirstBright = 8;
constexpr int kBaseColours = 16;

bool is_bright(const TerminalColour& colour) {
  return colour.kind == TerminalColour::Kind::kNumbered && colour.number >= kFirstBright &&
         colour.number < kBaseColours;
}

bool is_black(const TerminalColour& colour) {
  return colour.kind == TerminalColour::Kind::kDefault ||
         (colour.kind == TerminalColour::Kind::kNumbered && colour.number == 0) ||
         (colour.kind == TerminalColour::Kind::kRgb && colour.red == 0 && colour.green == 0 &&
          colour.blue == 0);
}

void append_rgb(const TerminalColour& colour, std::string& out) {
  append_number(colour.red, out);
  out += ';';
  append_number(colour.green, out);
  out += ';';
  append_number(colour.blue, out);
}

}  // namespace

Painter::Painter(const TerminalCapabilities& capabilities, Charset charset, int rows, int columns)
    : capabilities_(capabilities),
      charset_(charset),
      rows_(rows),
      columns_(columns),
      shown_(static_cast<std::size_t>(rows * columns)) {}

std::size_t Painter::index(int row, int column) const {
  return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
}

// Without colours a bright foreground can still be bold; with only 8, bright is bold with the
// base colour, as on the terminals of ANSI.SYS's kind.
Painter::Pen Painter::pen_for(const PaintedCell& cell) const {
  Pen pen;
  pen.blink = cell.blink && capabilities_.blink;
  const bool few_colours = capabilities_.colours < kBaseColours;
  if (few_colours && is_bright(cell.foreground)) pen.bold = capabilities_.bold;
  if (capabilities_.colours <= 0) return pen;
  pen.foreground = cell.foreground;
  pen.background = cell.background;
  if (few_colours && is_bright(pen.foreground)) pen.foreground.number -= kFirstBright;
  if (few_colours && is_bright(pen.background)) pen.background.number -= kFirstBright;
  return pen;
}

std::string_view Painter::glyph_text(unsigned char glyph) const {
  return charset_ == Charset::kUtf8 ? cp437_utf8(glyph) : cp437_raw(glyph);
}

// The foreground (and blink) of a blank cannot be seen.
bool Painter::looks_same(const std::optional<PaintedCell>& shown, const PaintedCell& wanted) const {
  if (!shown) return false;
  const std::string_view text = glyph_text(shown->glyph);
  const Pen shown_pen = pen_for(*shown);
  const Pen wanted_pen = pen_for(wanted);
  if (text != glyph_text(wanted.glyph) || shown_pen.background != wanted_pen.background) {
    return false;
  }
  return text == " " || shown_pen == wanted_pen;
}

void Painter::paint(int row, int column, const PaintedCell& wanted, std::string& out) {
  // With auto-wrap on, a glyph in the bottom-right cell scrolls some terminals up a row.
  if (row == rows_ && column == columns_ && capabilities_.wrap_off.empty()) return;
  std::optional<PaintedCell>& cell = shown_[index(row, column)];
  if (looks_same(cell, wanted)) return;
  move(row, column, out);
  append_pen(pen_for(wanted), out);
  out += glyph_text(wanted.glyph);
  cell = wanted;
  // After the last column terminals differ (and a wider window moves on): the next cell gets
  // a move of its own.
  if (column < columns_) {
    cursor_ = Position{row, column + 1};
  } else {
    cursor_.reset();
  }
}

void Painter::clear(TerminalColour background, std::string& out) {
  const PaintedCell blank{' ', TerminalColour::numbered(7), background};
  append_pen(pen_for(blank), out);
  out += "\x1b[2J\x1b[H";
  const PaintedCell erased =
      capabilities_.back_colour_erase ? blank : PaintedCell{' ', {}, {}, false};
  for (std::optional<PaintedCell>& cell : shown_) cell = erased;
  cursor_ = Position{1, 1};
}

void Painter::move(int row, int column, std::string& out) {
  const Position to{row, column};
  if (cursor_ == to) return;
  append_cursor_position(row, column, out);
  cursor_ = to;
}

void Painter::reset_pen(std::string& out) {
  out += "\x1b[0m";
  pen_ = Pen{};
}

void Painter::forget() {
  for (std::optional<PaintedCell>& cell : shown_) cell.reset();
  pen_.reset();
  cursor_.reset();
}

int Painter::lowest_drawn_row() const {
  for (int row = rows_; row >= 1; --row) {
    for (int column = 1; column <= columns_; ++column) {
      const std::optional<PaintedCell>& cell = shown_[index(row, column)];
      if (cell && (glyph_text(cell->glyph) != " " || !is_black(cell->background))) return row;
    }
  }
  return 0;
}

// Only what changed is set. Turning blink or bold off, or going back to a default colour, takes
// a reset (0), which every ANSI terminal knows, and so sets everything again.
void Painter::append_pen(const Pen& pen, std::string& out) {
  if (pen_ == pen) return;
  using Kind = TerminalColour::Kind;
  const bool reset =
      !pen_ || (pen_->blink && !pen.blink) || (pen_->bold && !pen.bold) ||
      (pen.foreground.kind == Kind::kDefault && pen_->foreground != pen.foreground) ||
      (pen.background.kind == Kind::kDefault && pen_->background != pen.background);
  out += "\x1b[";
  if (reset) out += "0;";
  if (pen.bold && (reset || !pen_->bold)) out += "1;";
  if (pen.blink && (reset || !pen_->blink)) out += "5;";
  if (pen.foreground.kind != Kind::kDefault && (reset || pen_->foreground != pen.foreground)) {
    append_colour(pen.foreground, 30, 90, 38, out);
    out += ';';
  }
  if (pen.background.kind != Kind::kDefault && (reset || pen_->background != pen.background)) {
    append_colour(pen.background, 40, 100, 48, out);
    out += ';';
  }
  out.back() = 'm';
  pen_ = pen;
}

// The SGR parameters of a colour: base + number for the first 8, bright_base + number for the
// bright ones, extended;5;number beyond, extended;2;r;g;b for 24-bit colour.
void Painter::append_colour(const TerminalColour& colour, int base, int bright_base, int extended,
                            std::string& out) const {
  if (colour.kind == TerminalColour::Kind::kRgb) {
    append_number(extended, out);
    out += ";2;";
    append_rgb(colour, out);
  } else if (colour.number < kFirstBright) {
    append_number(base + colour.number, out);
  } else if (colour.number < kBaseColours) {
    append_number(bright_base + colour.number - kFirstBright, out);
  } else {
    append_number(extended, out);
    out += ";5;";
    append_number(colour.number, out);
  }
}

}  // namespace murmlix
