// What terminals do otherwise than their terminfo entries say, mended after the entry is read: one
// row a quirk, so that no condition on a terminal's name stands anywhere else in the code.
#pragma once

#include <span>
#include <string_view>

#include "common/terminal_capabilities.h"

namespace murmlix {

struct TerminalQuirk {
  // The TERM it applies to: this name, and the name followed by "-" and a variant
  // ("jfbterm-256color").
  std::string_view family;
  // What the terminal does otherwise, and how that is known.
  std::string_view why;
  void (*mend)(TerminalCapabilities& capabilities);
};

std::span<const TerminalQuirk> terminal_quirks();

// Whether term is the quirk's family or one of its variants.
bool quirk_applies(const TerminalQuirk& quirk, std::string_view term);

// Mends capabilities, read from term's entry, by every quirk that applies to term.
void apply_terminal_quirks(std::string_view term, TerminalCapabilities& capabilities);

}  // namespace murmlix
