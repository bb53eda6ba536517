// The capabilities of an xterm with 24-bit colour, as its terminfo entry and COLORTERM give
// them: what renderer tests that are not about capabilities draw on.
#pragma once

#include <string>

#include "common/terminal_capabilities.h"

namespace murmlix::test {

inline TerminalCapabilities xterm_capabilities() {
  TerminalCapabilities xterm;
  xterm.colours = 256;
  xterm.back_colour_erase = true;
  xterm.true_colour = true;
  xterm.hide_cursor = "\x1b[?25l";
  xterm.show_cursor = "\x1b[?25h";
  xterm.wrap_off = "\x1b[?7l";
  xterm.wrap_on = "\x1b[?7h";
  xterm.enter_alternate = "\x1b[?1049h";
  xterm.leave_alternate = "\x1b[?1049l";
  xterm.reset_palette = "\x1b]104\x07";
  return xterm;
}

}  // namespace murmlix::test
