#include "platform/graphics_renderer.h"

#include <utility>

#include "common/cp437.h"
#include "platform/escape_sequences.h"
#include "platform/write_all.h"

namespace murmlix {

namespace {

// The alternate screen keeps the text screen (the shell's lines above all) for the way back.
// Entering saves the cursor as well: entered twice, the way back would lose where it was.
constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
// The cursor is hidden; with auto-wrap off a glyph in the last column cannot scroll.
constexpr std::string_view kPictureModes = "\x1b[?25l\x1b[?7l";
// Terminals erase in the current background colour: black, whatever their default is.
constexpr std::string_view kClearToBlack = "\x1b[0;48;2;0;0;0m\x1b[2J";
constexpr TrueColour kBlack{0, 0, 0};

void append_true_colour(TrueColour colour, std::string& out) {
  append_number(colour.red, out);
  out += ';';
  append_number(colour.green, out);
  out += ';';
  append_number(colour.blue, out);
}

std::uint8_t eight_bit(int component) {
  constexpr int kMax = GraphicsScreen::kMaxComponent;
  return static_cast<std::uint8_t>((component * 255 + kMax / 2) / kMax);
}

}  // namespace

TrueColour true_colour(PaletteColour colour) {
  return {eight_bit(colour.red), eight_bit(colour.green), eight_bit(colour.blue)};
}

GraphicsRenderer::GraphicsRenderer(int fd, Charset charset) : fd_(fd), charset_(charset) {}

void GraphicsRenderer::begin() {
  std::string out;
  append_clear(out);
  send(out);
}

void GraphicsRenderer::show(const GraphicsScreen& screen) {
  std::string out;
  if (repaint_all_) append_clear(out);
  std::array<TrueColour, GraphicsScreen::kAttributes> colours;
  for (int attribute = 0; attribute < GraphicsScreen::kAttributes; ++attribute) {
    colours[attribute] = true_colour(screen.palette(attribute));
  }
  for (int row = 1; row <= GraphicsScreen::kRows; ++row) {
    for (int column = 1; column <= GraphicsScreen::kColumns; ++column) {
      const GraphicsCell& cell = screen.cell(row, column);
      const ShownCell wanted{cell.glyph, colours[cell.attribute], colours[0]};
      ShownCell& shown = shown_[row - 1][column - 1];
      if (looks_same(shown, wanted)) continue;
      append_move({row, column}, out);
      append_colours(wanted, out);
      out += glyph_text(wanted.glyph);
      shown = wanted;
      // Without auto-wrap the cursor stays on the last column (with it, terminals differ), and
      // in a wider window it moves on: either way the next cell needs a move.
      if (column < GraphicsScreen::kColumns) {
        cursor_ = Position{row, column + 1};
      } else {
        cursor_.reset();
      }
    }
  }
  send(out);
}

void GraphicsRenderer::end() {
  send(kLeaveGraphics);
  forget_terminal_state();
}

std::string_view GraphicsRenderer::glyph_text(unsigned char glyph) const {
  return charset_ == Charset::kUtf8 ? cp437_utf8(glyph) : cp437_raw(glyph);
}

// The foreground of a blank cannot be seen, so a fade leaves the blanks of its attribute alone.
bool GraphicsRenderer::looks_same(const ShownCell& shown, const ShownCell& wanted) const {
  const std::string_view text = glyph_text(shown.glyph);
  if (text != glyph_text(wanted.glyph) || shown.background != wanted.background) return false;
  return text == " " || shown.foreground == wanted.foreground;
}

void GraphicsRenderer::append_clear(std::string& out) {
  if (std::exchange(enter_, false)) out += kEnterAlternateScreen;
  out += kPictureModes;
  out += kClearToBlack;
  repaint_all_ = false;
  for (auto& row : shown_) row.fill({' ', kBlack, kBlack});
  foreground_.reset();
  background_ = kBlack;
  cursor_.reset();
}

void GraphicsRenderer::append_move(Position to, std::string& out) {
  if (cursor_ == to) return;
  append_cursor_position(to.row, to.column, out);
  cursor_ = to;
}

void GraphicsRenderer::append_colours(const ShownCell& cell, std::string& out) {
  const bool new_foreground = foreground_ != cell.foreground;
  const bool new_background = background_ != cell.background;
  if (!new_foreground && !new_background) return;
  out += "\x1b[";
  if (new_foreground) {
    out += "38;2;";
    append_true_colour(cell.foreground, out);
    if (new_background) out += ';';
  }
  if (new_background) {
    out += "48;2;";
    append_true_colour(cell.background, out);
  }
  out += 'm';
  foreground_ = cell.foreground;
  background_ = cell.background;
}

// A failed write leaves the terminal unknown, so the next show repaints.
void GraphicsRenderer::send(std::string_view bytes) {
  if (!write_all(fd_, bytes)) forget_terminal_state();
}

void GraphicsRenderer::forget_terminal_state() {
  enter_ = true;
  forget_picture();
}

void GraphicsRenderer::forget_picture() {
  repaint_all_ = true;
  foreground_.reset();
  background_.reset();
  cursor_.reset();
}

}  // namespace murmlix
