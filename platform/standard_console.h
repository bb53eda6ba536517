// The console and keyboard of a program: the model shown on standard output, keys from
// standard input. Until a feature takes the full screen the console is a stream of lines;
// on a terminal a full-screen feature is rendered cell by cell.
#pragma once

#include <optional>

#include "common/console.h"
#include "common/display.h"
#include "common/keyboard.h"
#include "platform/graphics_renderer.h"
#include "platform/posix_keyboard.h"
#include "platform/screen_renderer.h"
#include "platform/stream_output.h"

namespace murmlix {

class StandardConsole : public Display {
 public:
  StandardConsole();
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

  bool terminal_;
  StreamOutput stream_;
  Console console_;
  std::optional<ScreenRenderer> renderer_;
  std::optional<GraphicsRenderer> graphics_;
  std::optional<PosixKeyboard> posix_keyboard_;
  FlushingKeyboard keys_{*this};
};

// Ignores the signals that would kill a run half-way instead of letting it report: a full
// file-size limit (SIGXFSZ: the write fails as a full disk) and a closed output pipe. Ends the
// program in order on SIGTERM, SIGINT and SIGHUP from another process: terminal modes restored,
// and, unless the terminal hung up, colours reset and the cursor shown below the screen (or,
// from the graphics picture, the text screen given back).
void install_signal_handlers();

}  // namespace murmlix
