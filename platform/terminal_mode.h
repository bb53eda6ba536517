// Raw keyboard input on a terminal for as long as a TerminalRawMode lives: every key reaches the
// program as the byte it sends (no echo, no line editing, Ctrl-C, Ctrl-S and Enter as bytes 3,
// 19 and 13). Output processing is left alone, so "\n" still returns to column 1.
#pragma once

namespace murmlix {

class TerminalRawMode {
 public:
  // Does nothing when fd is not a terminal.
  explicit TerminalRawMode(int fd);
  ~TerminalRawMode();
  TerminalRawMode(const TerminalRawMode&) = delete;
  TerminalRawMode& operator=(const TerminalRawMode&) = delete;

  bool active() const { return slot_ >= 0; }

 private:
  int slot_ = -1;  // where the settings to restore are kept
};

// Gives every terminal a live TerminalRawMode holds its saved settings back, newest first.
// Async-signal-safe: a handler calls it before it ends the program.
void restore_terminal_modes() noexcept;

}  // namespace murmlix
