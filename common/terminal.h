// The seam under the console: standard output (a terminal, a pipe or a file) for what is shown,
// standard input for keys, and what job control asks of a program that holds the terminal. The
// programs use PosixTerminal, tests a fake.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/charset.h"
#include "common/terminal_capabilities.h"

namespace murmlix {

class Terminal {
 public:
  struct Size {
    int rows;
    int columns;
  };

  virtual ~Terminal() = default;

  // --- Output ---
  // Standard output: every byte shown goes here.
  virtual ByteSink& output() = 0;
  // Standard output is a terminal.
  virtual bool output_is_terminal() = 0;
  // Standard input and output are both terminals: a person may be there to read and type.
  virtual bool attended() = 0;
  // The window's rows and columns; nullopt when unknown.
  virtual std::optional<Size> window_size() = 0;
  // What the terminal can do. Costly the first time (a terminfo entry is read), so asked only
  // by a full screen and by a clear of the console.
  virtual TerminalCapabilities capabilities() = 0;
  // How glyphs beyond ASCII are written, as the locale's codeset says. Costly the first time.
  virtual Charset charset() = 0;

  // --- Keys ---
  // Raw keys from now on: nothing typed is echoed, and stops and resumes are followed.
  virtual void hold_keys() = 0;
  // The next key as the keyboard poll gives it; empty when none is waiting. InputEnded once
  // none can come again. Both hold the keys first.
  virtual std::string poll_key() = 0;
  // Blocks until a key comes, or returns empty once a terminal request comes.
  virtual std::string wait_key_or_request() = 0;
  // Throws away the keys typed so far, once they have had `settle` to arrive.
  virtual void discard_typed_keys(std::chrono::milliseconds settle) = 0;

  // --- Job control ---
  // Whether the program was resumed or the window changed since the last call (several count as
  // one): raw keys are taken again, and the screen must be drawn whole once it is ours.
  virtual bool take_request() = 0;
  // False while another process group holds the terminal's foreground: nothing may be written.
  virtual bool holds_foreground() = 0;
  // What a full screen has done to the terminal, as the bytes that undo it, for a stop or an
  // ending signal to give the terminal back; empty once the program has given it back itself.
  virtual void set_text_screen_taken(std::string_view leave_sequence) = 0;
  virtual void set_graphics_taken(std::string_view leave_sequence) = 0;
  // Gives the screen back as an ending signal does, unless a stop already has.
  virtual void give_screen_back() = 0;
  // The screen is about to be drawn whole again. Whether a stop gave it back meanwhile.
  virtual bool retake_screen() = 0;
};

}  // namespace murmlix
