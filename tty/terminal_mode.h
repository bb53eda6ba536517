// Raw keyboard input on a terminal for as long as a TerminalRawMode lives: every key reaches the
// program as the byte it sends (no echo, no line editing, Ctrl-C, Ctrl-S and Enter as bytes 3,
// 19 and 13). Output processing is left alone, so "\n" still returns to column 1.
#pragma once

#include <termios.h>

#include <optional>

#include "process/signal_undo.h"

namespace murmlix {

class TerminalRawMode {
 public:
  // Does nothing when fd is not a terminal.
  explicit TerminalRawMode(int fd);
  ~TerminalRawMode();
  TerminalRawMode(const TerminalRawMode&) = delete;
  TerminalRawMode& operator=(const TerminalRawMode&) = delete;

  bool active() const { return registered_.has_value(); }
  // Raw mode again over whatever modes the terminal was given meanwhile (a job-control shell
  // puts its own back while the program is stopped), unless another process group holds the
  // terminal.
  void take_again();

 private:
  int fd_;
  termios original_{};
  // Registered before raw mode is set, so a signal in between finds the settings to put back.
  std::optional<TerminalSettingsToRestore> registered_;
};

}  // namespace murmlix
