// Raw keyboard input on a terminal for as long as a TerminalRawMode lives: every key reaches the
// program as the byte it sends (no echo, no line editing, Ctrl-C, Ctrl-S and Enter as bytes 3,
// 19 and 13). Output processing is left alone, so "\n" still returns to column 1.
#pragma once

#include <termios.h>

namespace murmlix {

class TerminalRawMode {
 public:
  // Does nothing when fd is not a terminal.
  explicit TerminalRawMode(int fd);
  ~TerminalRawMode();
  TerminalRawMode(const TerminalRawMode&) = delete;
  TerminalRawMode& operator=(const TerminalRawMode&) = delete;

  bool active() const { return slot_ >= 0; }
  // Raw mode again over whatever modes the terminal was given meanwhile (a job-control shell
  // puts its own back while the program is stopped), unless another process group holds the
  // terminal.
  void take_again();

 private:
  int slot_ = -1;  // where the settings to restore are kept
};

// A terminal's settings for restore_terminal_modes() to put back, for as long as it lives: a
// line the program sets up itself (COM1) keeps the settings it found. With drop_control_lines
// the handler drops DTR and RTS first, as closing a port the program opened does.
class KeptTerminalSettings {
 public:
  KeptTerminalSettings(int fd, const termios& settings, bool drop_control_lines);
  ~KeptTerminalSettings();
  KeptTerminalSettings(const KeptTerminalSettings&) = delete;
  KeptTerminalSettings& operator=(const KeptTerminalSettings&) = delete;

 private:
  int slot_;
};

// Gives every terminal a live TerminalRawMode or KeptTerminalSettings holds its saved settings
// back, newest first,
// except one whose foreground another process group holds: its modes are that group's now.
// Async-signal-safe: a handler calls it before it ends or stops the program.
void restore_terminal_modes() noexcept;

// Whether this process may set the terminal on fd: false only when it is the controlling
// terminal and another process group is in its foreground (there a change would stop the
// program with SIGTTOU, and would change the modes under the foreground job).
// Async-signal-safe.
bool holds_terminal(int fd) noexcept;

}  // namespace murmlix
