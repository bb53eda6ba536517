// A terminal's capabilities as its terminfo entry gives them, found where libtinfo looks
// (TERMINFO, TERMINFO_DIRS, ~/.terminfo, the system's directories). Only the full-screen features
// read them: the programs a logon runs never load an entry.
#pragma once

#include "common/terminal_capabilities.h"

namespace murmlix {

// The capabilities of the terminal named term (TERM's value; null or empty when unset), with
// colorterm COLORTERM's (null when unset), as the caller read them: this reads no variable. No
// entry for the name: the ANSI-BBS subset. Nothing is written to or asked of the terminal, and
// nothing is printed.
TerminalCapabilities read_terminal_capabilities(const char* term, const char* colorterm);

}  // namespace murmlix
