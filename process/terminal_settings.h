// Setting a terminal's modes from anywhere, a signal handler too, without taking them from the
// job in its foreground.
#pragma once

#include <termios.h>

namespace murmlix {

// Sets the terminal's settings at once, retrying an interrupted call. Returns tcsetattr(3)'s
// result. Async-signal-safe.
int set_terminal_settings(int fd, const termios& settings) noexcept;

// Whether this process may set the terminal on fd: false only when it is the controlling
// terminal and another process group is in its foreground (there a change would stop the
// program with SIGTTOU, and would change the modes under the foreground job).
// Async-signal-safe.
bool holds_terminal(int fd) noexcept;

}  // namespace murmlix
