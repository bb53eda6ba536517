// The console and keyboard of a program: the model shown on standard output, keys from
// standard input. Until a feature takes the full screen the console is a stream of lines;
// on a terminal a full-screen feature is rendered cell by cell.
//
// Once it holds the terminal, the program follows job control and window changes: stopped, it
// gives the terminal back (console_signals.h); resumed or resized, it takes raw mode again and
// repaints the whole screen from the model at the next flush, show, poll or wait (a wait wakes
// for it). A window smaller than the screen, or a terminal whose foreground another process
// group holds, gets nothing written until a resume or a window change makes it fit and ours.
#pragma once

#include <unistd.h>

#include <optional>

#include "common/console.h"
#include "common/display.h"
#include "common/graphics_screen.h"
#include "common/keyboard.h"
#include "platform/console_signals.h"
#include "platform/posix_keyboard.h"
#include "platform/stream_output.h"
#include "platform/write_all.h"
#include "terminal/capabilities.h"
#include "terminal/graphics_renderer.h"
#include "terminal/screen_renderer.h"

namespace murmlix {

class StandardConsole : public Display {
 public:
  // Reads what the terminal can do; the full screen alone asks, the first time it begins.
  using CapabilityReader = TerminalCapabilities (*)();

  // Without a reader a full screen is drawn in the ANSI-BBS subset.
  explicit StandardConsole(CapabilityReader read_capabilities = nullptr);
  // The end of the program: what was drawn is shown, the terminal given back as it was found.
  ~StandardConsole() override;

  Console& console() { return console_; }
  // Keys for the features: the screen is flushed before every poll and wait. Standard input is
  // put into raw mode only once a key is asked for (or the full screen begins).
  Keyboard& keyboard() { return keys_; }
  // Raw mode from now on, before any key is asked for: no key typed meanwhile is echoed.
  void hold_keyboard() { posix_keyboard(); }

  void begin_full_screen() override;
  void flush() override;
  // Standard output must be a terminal of at least 80 x 30.
  void begin_graphics() override;
  void show(const GraphicsScreen& screen) override;

 private:
  class FlushingKeyboard : public Keyboard {
   public:
    explicit FlushingKeyboard(StandardConsole& owner) : owner_(owner) {}
    std::string poll() override;
    std::string wait() override;

   private:
    StandardConsole& owner_;
  };
  PosixKeyboard& posix_keyboard();
  // What the terminal can do, read on the first full screen.
  const TerminalCapabilities& capabilities();
  // Serves a terminal request: raw keys again and, for a full screen, whether it can be shown.
  // True when the full screen is to be drawn whole now.
  bool catch_up();
  bool window_fits() const;

  CapabilityReader read_capabilities_;
  bool terminal_;
  // The full screen is not written to: the window is too small, or not ours.
  bool held_ = false;
  StreamOutput stream_;
  Console console_;
  DescriptorSink screen_{STDOUT_FILENO};
  std::optional<TerminalCapabilities> capabilities_;
  std::optional<ScreenRenderer> renderer_;
  std::optional<GraphicsRenderer> graphics_;
  // The picture as last shown, for a repaint while a key is awaited.
  std::optional<GraphicsScreen> picture_;
  std::optional<PosixKeyboard> posix_keyboard_;
  FlushingKeyboard keys_{*this};
};

}  // namespace murmlix
