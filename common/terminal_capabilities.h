// What a terminal can do, as far as the full-screen features need to know: read from the
// terminfo entry TERM names, or, without one, the ANSI-BBS subset every ANSI terminal
// understands. Cursor moves, erases and colours are written as ECMA-48 sequences, which every
// entry with cursor addressing here shares; what differs between entries is kept as the entry's
// own strings.
#pragma once

#include <functional>
#include <string>

namespace murmlix {

struct TerminalCapabilities {
  // cup, in the ECMA-48 form (CSI row ; column H) the screens write: without it no full screen
  // can be drawn.
  bool cursor_addressing = true;
  // colors#: how many colours setaf knows; 0 for none. With 16 or more the bright ones are
  // colours 8 to 15 (SGR 90-97), else bold with the base colour.
  int colours = 8;
  bool bold = true;   // bold
  bool blink = true;  // blink
  // bce: an erase paints the current background colour, not the terminal's default.
  bool back_colour_erase = false;
  // COLORTERM=truecolor or 24bit, or the entry's RGB capability: SGR 38;2 and 48;2.
  bool true_colour = false;
  // The entry's own strings, padding removed; empty where it has none.
  std::string hide_cursor;      // civis
  std::string show_cursor;      // cnorm
  std::string wrap_off;         // rmam
  std::string wrap_on;          // smam
  std::string enter_alternate;  // smcup
  std::string leave_alternate;  // rmcup
  std::string reset_palette;    // oc
  // clear; without an entry the ANSI one.
  std::string clear_sequence = "\x1b[H\x1b[2J";
  // initc: the sequence that makes colour index show red, green, blue (each 0 to 1000); empty
  // where the terminal cannot redefine its colours (no ccc or no initc).
  std::function<std::string(int index, int red, int green, int blue)> set_palette;
};

// The ANSI.SYS subset (cursor moves, erase, SGR 0, 1, 5, 7, 30-37, 40-47), for a terminal
// without a terminfo entry: an unknown or unset TERM.
TerminalCapabilities ansi_bbs_capabilities();

}  // namespace murmlix
