/*
 * Corrects capabilities already read for a terminal by running each table row whose family matches
 * its name. Rows run in table order on the same object, so a later mend sees what earlier ones
 * changed.
 */
#include "tty/terminal_quirks.h"

namespace murmlix {
namespace {

constexpr TerminalQuirk kQuirks[] = {
    {"jfbterm",
     "its entry has initc (ESC ] P), but jfbterm 0.4.7's parser knows no OSC (read in its "
     "source): the rest of a palette change would show as text",
     [](TerminalCapabilities& capabilities) { capabilities.set_palette = nullptr; }},
};

}  // namespace

std::span<const TerminalQuirk> terminal_quirks() { return kQuirks; }

bool quirk_applies(const TerminalQuirk& quirk, std::string_view term) {
  if (!term.starts_with(quirk.family)) return false;
  const std::string_view rest = term.substr(quirk.family.size());
  // "jfbterm-256color" leaves "-256color" and matches; "jfbterm256" leaves "256" and does not.
  return rest.empty() || rest.front() == '-';
}

void apply_terminal_quirks(std::string_view term, TerminalCapabilities& capabilities) {
  for (const TerminalQuirk& quirk : kQuirks) {
    if (quirk_applies(quirk, term)) quirk.mend(capabilities);
  }
}

}  // namespace murmlix
