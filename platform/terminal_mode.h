// Raw keyboard input on a terminal for as long as a TerminalRawMode lives: every key reaches the
// program as the byte it sends (no echo, no line editing, Ctrl-C, Ctrl-S and Enter as bytes 3,
// 19 and 13). Output processing is left alone, so "\n" still returns to column 1.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/signal_undo.h"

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

// Sets the terminal's settings at once, retrying an interrupted call. Returns tcsetattr(3)'s
// result. Async-signal-safe.
int set_terminal_settings(int fd, const termios& settings) noexcept;

// Whether this process may set the terminal on fd: false only when it is the controlling
// terminal and another process group is in its foreground (there a change would stop the
// program with SIGTTOU, and would change the modes under the foreground job).
// Async-signal-safe.
bool holds_terminal(int fd) noexcept;

}  // namespace murmlix
