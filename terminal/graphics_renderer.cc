/*
 * Turns a picture into one string of terminal output per call and sends it in a single write. A
 * show clears first if nothing is known of the terminal, then sends changed palette entries, then
 * lets the painter add the cells that differ from what it remembers. That memory, palette_shown_
 * and the two flags are updated while the string is built, before the write is known to succeed,
 * so a failed write has to discard them.
 */
#include "terminal/graphics_renderer.h"

#include <utility>

#include "terminal/escape_sequences.h"

namespace murmlix {

namespace {

constexpr int kFewestColours = 8;
constexpr int kBackground = 0;

}  // namespace

bool GraphicsRenderer::can_show(const TerminalCapabilities& capabilities) {
  return capabilities.cursor_addressing &&
         (capabilities.true_colour || capabilities.colours >= kFewestColours);
}

GraphicsRenderer::GraphicsRenderer(ByteSink& sink, const TerminalCapabilities& capabilities,
                                   Charset charset)
    : sink_(sink),
      painter_(capabilities, charset, GraphicsScreen::kRows, GraphicsScreen::kColumns),
      colours_(picture_colours_for(capabilities)) {
  // Built once here, so that giving the terminal back later needs no further work. The clear has
  // to precede leave_alternate, or it would erase the text screen that has just come back.
  leave_ = "\x1b[0m";
  if (colours_ == PictureColours::kOwnPalette) leave_ += capabilities.reset_palette;
  leave_ += capabilities.wrap_on;
  // Cleared first also where there is an alternate screen: a terminal may ignore it (GNU screen
  // does by default), and the picture must not stay behind.
  leave_ += "\x1b[2J\x1b[H";
  leave_ += capabilities.leave_alternate;
  leave_ += capabilities.show_cursor;
}

void GraphicsRenderer::begin() {
  std::string out;
  append_clear(out);
  send(out);
}

void GraphicsRenderer::show(const GraphicsScreen& screen) {
  std::string out;
  // The clear must come before the palette: it empties palette_shown_, so append_palette then
  // sends the entries again.
  if (repaint_all_) append_clear(out);
  const Attributes recoloured = append_palette(screen, out);
  for (int row = 1; row <= GraphicsScreen::kRows; ++row) {
    for (int column = 1; column <= GraphicsScreen::kColumns; ++column) {
      // A changed entry 0 affects each cell, since it is the background of them all. The cell's
      // number stays the same when its entry changes, so the painter would see no difference
      // unless it is made to forget the cell.
      const GraphicsCell& cell = screen.cell(row, column);
      // A blank shows only the background.
      if (recoloured[kBackground] || (recoloured[cell.attribute] && cell.glyph != ' ')) {
        painter_.forget_cell(row, column);
      }
      painter_.paint(row, column, painted(screen, cell), out);
    }
  }
  send(out);
}

void GraphicsRenderer::blank() {
  std::string out;
  if (std::exchange(enter_, false)) out += painter_.capabilities().enter_alternate;
  out += kBlank;
  send(out);
  // The window no longer matches the painter's memory. This leaves enter_ alone, so a failed send
  // still makes the next show enter the alternate screen.
  forget_picture();
}

void GraphicsRenderer::end() {
  send(leave_);
  forget_terminal_state();
}

void GraphicsRenderer::append_clear(std::string& out) {
  const TerminalCapabilities& capabilities = painter_.capabilities();
  if (std::exchange(enter_, false)) out += capabilities.enter_alternate;
  out += capabilities.hide_cursor;
  out += capabilities.wrap_off;
  // An empty entry equals no colour, so each one counts as changed in the next append_palette,
  // except black, which is recorded below.
  palette_shown_.fill(std::nullopt);
  // Black, whatever the terminal's default is: in the palette's own terms where the palette is
  // the terminal's, and with the black entry set first.
  if (colours_ == PictureColours::kOwnPalette) {
    out += capabilities.set_palette(kBackground, 0, 0, 0);
    palette_shown_[kBackground] = PaletteColour{};
  }
  painter_.clear(colours_ == PictureColours::kTrueColour ? TerminalColour::rgb(0, 0, 0)
                                                         : TerminalColour::numbered(kBackground),
                 out);
  repaint_all_ = false;
}

// Only entries that changed.
GraphicsRenderer::Attributes GraphicsRenderer::append_palette(const GraphicsScreen& screen,
                                                              std::string& out) {
  Attributes changed;
  // In the other two modes a palette change alters the colours handed to the painter, which finds
  // the cells itself.
  if (colours_ != PictureColours::kOwnPalette) return changed;
  for (int attribute = 0; attribute < GraphicsScreen::kAttributes; ++attribute) {
    const PaletteColour& colour = screen.palette(attribute);
    if (palette_shown_[attribute] == colour) continue;
    // Components run from 0 to 63 and are sent in thousandths: 62 becomes 984.
    out += painter_.capabilities().set_palette(attribute, per_mille(colour.red),
                                               per_mille(colour.green), per_mille(colour.blue));
    palette_shown_[attribute] = colour;
    changed.set(static_cast<std::size_t>(attribute));
  }
  return changed;
}

PaintedCell GraphicsRenderer::painted(const GraphicsScreen& screen,
                                      const GraphicsCell& cell) const {
  return {cell.glyph, colour_of(screen, cell.attribute), colour_of(screen, kBackground), false};
}

TerminalColour GraphicsRenderer::colour_of(const GraphicsScreen& screen, int attribute) const {
  switch (colours_) {
    case PictureColours::kTrueColour:
      return true_colour(screen.palette(attribute));
    case PictureColours::kOwnPalette:
      return TerminalColour::numbered(attribute);
    case PictureColours::kNearest:
      break;
  }
  return nearest_colour(screen.palette(attribute), painter_.capabilities().colours);
}

// A failed write leaves the terminal unknown, so the next show repaints.
void GraphicsRenderer::send(std::string_view bytes) {
  // The picture state already counts these bytes as shown, and how many arrived is unknown, so all
  // of it is dropped.
  if (!sink_.write(bytes)) forget_terminal_state();
}

void GraphicsRenderer::forget_terminal_state() {
  enter_ = true;
  forget_picture();
}

void GraphicsRenderer::forget_picture() {
  repaint_all_ = true;
  painter_.forget();
}

}  // namespace murmlix
