// Shows the graphics picture on a real terminal: picture row r, column c is terminal row r,
// column c, the top-left 80 x 30 of a window that may be larger, the rest kept black. Its
// palette reaches the terminal as 24-bit colours, through the terminal's own palette, or as the
// nearest colours the terminal has (picture_colours.h). Through the palette, the cells of an
// entry that changed are written again after it: some terminals (xterm) recolour only what is
// drawn after a palette change. The alternate screen keeps the text screen for the way back where
// the terminal has one; elsewhere the screen is cleared at the end.
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/graphics_screen.h"
#include "common/terminal_capabilities.h"
#include "terminal/painter.h"
#include "terminal/picture_colours.h"

namespace murmlix {

class GraphicsRenderer {
 public:
  // Whether a terminal can show the picture at all: it needs cursor addressing and 8 colours.
  static bool can_show(const TerminalCapabilities& capabilities);

  // sink is not owned. Output is written as is: the caller sets the terminal modes it needs.
  GraphicsRenderer(ByteSink& sink, const TerminalCapabilities& capabilities, Charset charset);

  // Enters the alternate screen, hides the cursor, turns auto-wrap off, clears it to black.
  void begin();
  // Writes what looks different in the picture since the last show, in one write.
  void show(const GraphicsScreen& screen);
  // Writes leave_sequence(). After it, begin() starts again.
  void end();
  // Clears the window, on the alternate screen where there is one, for a window too small to
  // show the picture: what it holds would otherwise be wrapped anew into it. The next show
  // draws the picture whole.
  void blank();
  // What gives the terminal back, also fit for a signal handler: colours reset, the terminal's
  // palette put back, auto-wrap on, the picture cleared and the alternate screen left, the
  // cursor shown.
  const std::string& leave_sequence() const { return leave_; }
  // Takes nothing shown for granted: the next show enters the alternate screen again, sets the
  // modes, clears and writes the picture whole. For a terminal given back meanwhile (a stop).
  void forget_terminal_state();
  // The same on the alternate screen still taken, whose cells others may have changed: a window
  // resized, a shell that wrote on it while the program was stopped without giving it back.
  void forget_picture();

 private:
  void append_clear(std::string& out);
  using Attributes = std::bitset<GraphicsScreen::kAttributes>;
  // The entries it changed.
  Attributes append_palette(const GraphicsScreen& screen, std::string& out);
  PaintedCell painted(const GraphicsScreen& screen, const GraphicsCell& cell) const;
  TerminalColour colour_of(const GraphicsScreen& screen, int attribute) const;
  void send(std::string_view bytes);

  ByteSink& sink_;
  Painter painter_;
  PictureColours colours_;
  std::string leave_;
  // Until begin(), and after a failed write or a forget, nothing is known of the terminal: the
  // next show sets the modes again, clears and writes every cell.
  bool repaint_all_ = true;
  // The next clear enters the alternate screen first.
  bool enter_ = true;
  // The terminal's palette entries as last set, with the terminal's own palette.
  std::array<std::optional<PaletteColour>, GraphicsScreen::kAttributes> palette_shown_{};
};

}  // namespace murmlix
