// Shows the console model on a real terminal (xterm and its family, the Linux console, tmux,
// GNU screen, a caller's ANSI-BBS terminal through a pseudo-terminal) as a full screen: model
// row r, column c is terminal row r, column c, the top-left 80 x 25 of a window that may be
// larger. It draws with what the terminal's capabilities allow: bright colours as 90-97 or as
// bold, blink where there is one, the terminal cursor hidden and auto-wrap off where the
// terminal can, blanks written where erases do not paint the background.
#pragma once

#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/terminal_capabilities.h"
#include "terminal/painter.h"

namespace murmlix {

class ScreenRenderer {
 public:
  // sink is not owned. Output is written as is: the caller sets the terminal modes it needs.
  ScreenRenderer(ByteSink& sink, const TerminalCapabilities& capabilities, Charset charset);

  // Hides the cursor, turns auto-wrap off, clears the screen in light grey on black and homes.
  void begin();
  // Writes what changed in the model since the last flush, in one write. A terminal whose
  // cursor cannot be hidden gets it on the model's last glyph: the cursor the features draw.
  void flush(const Console& model);
  // Writes what is still unflushed, resets the attributes, turns auto-wrap back on, shows the
  // cursor at column 1 of the first row below everything drawn, and no higher than the model's
  // cursor row, so the shell prompt comes below the screen. After it, begin() starts again.
  void end(const Console& model);
  // Takes nothing shown for granted: the next flush sets the modes again, clears the window
  // (the rest of a larger one as well) and writes the model whole. For a terminal that others
  // wrote to meanwhile: a shell while the program was stopped, or a window resized.
  void forget_terminal_state();
  // Clears the window, for one too small to show the screen: what it holds would otherwise be
  // wrapped anew into the smaller window. The next flush draws the screen whole.
  void blank();
  // What gives the terminal back from a screen whose state is unknown, fit for a signal
  // handler: attributes reset, auto-wrap on, the cursor below the 25 rows, shown.
  const std::string& leave_sequence() const { return leave_; }

 private:
  void append_begin(std::string& out);
  void append_changes(const Console& model, std::string& out);
  void send(std::string_view bytes);

  ByteSink& sink_;
  Painter painter_;
  std::string leave_;
  // Until begin(), and after a failed write or forget_terminal_state(), nothing is known of the
  // terminal: the next flush begins again.
  bool repaint_all_ = true;
};

}  // namespace murmlix
