// The console and keyboard of a program with full screens, on a Terminal. Until a feature takes
// the full screen the console is a stream of lines (LineConsole); on a terminal a full-screen
// feature is rendered cell by cell.
//
// Once it holds the terminal, the program follows job control and window changes: stopped, it
// gives the terminal back (the Terminal's signal handling); resumed or resized, it takes raw mode
// again and repaints the whole screen from the model at the next flush, show, poll or wait (a
// wait wakes for it). A window smaller than the screen is cleared, and a terminal whose
// foreground another process group holds gets nothing written, until a resume or a window
// change makes it fit and ours.
#pragma once

#include <memory>
#include <optional>

#include "common/display.h"
#include "common/graphics_screen.h"
#include "common/terminal.h"
#include "common/terminal_capabilities.h"
#include "terminal/graphics_renderer.h"
#include "terminal/line_console.h"
#include "terminal/screen_renderer.h"

namespace murmlix {

class StandardConsole : public LineConsole, public Display {
 public:
  explicit StandardConsole(Terminal& terminal) : LineConsole(terminal) {}
  // The end of the program: what was drawn is shown, the terminal given back as it was found.
  ~StandardConsole() override;

  void begin_full_screen() override;
  void flush() override;
  // Standard output must be a terminal of at least 80 x 30, or of unknown size.
  void begin_graphics() override;
  void show(const GraphicsScreen& screen) override;

 private:
  // What the terminal can do, read on the first full screen.
  const TerminalCapabilities& capabilities();
  // Serves a terminal request. True when the full screen is to be drawn whole now.
  bool catch_up();
  // Whether the window has room for the screen in use; one of unknown size has.
  bool window_fits(bool graphics);

  // The full screen is not written to: the window is too small, or not ours.
  bool held_ = false;
  // What only a full screen needs lives on the heap: a logon run's stack stays a page or two.
  std::optional<TerminalCapabilities> capabilities_;
  std::unique_ptr<ScreenRenderer> renderer_;
  std::unique_ptr<GraphicsRenderer> graphics_;
  // The picture as last shown, for a repaint while a key is awaited.
  std::unique_ptr<GraphicsScreen> picture_;
};

}  // namespace murmlix
