#include "platform/terminfo_capabilities.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

// Last: term.h defines a macro for every capability's long name (lines, columns, bell...).
#include <term.h>

namespace murmlix {
namespace {

// The entry setupterm loads for a name, current only while this lives: the terminal that was
// current before is current again afterwards, and the loaded one is freed.
class LoadedEntry {
 public:
  explicit LoadedEntry(const char* name) : previous_(cur_term) {
    // With an error pointer setupterm neither prints nor exits; descriptor -1 keeps it from
    // asking any terminal for its modes or size.
    ::setupterm(name, -1, &status_);
  }
  ~LoadedEntry() {
    TERMINAL* loaded = ::set_curterm(previous_);
    if (loaded != nullptr && loaded != previous_) ::del_curterm(loaded);
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;

  // Status 1 is an entry loaded, even where setupterm calls it an error (a hard-copy terminal).
  // A generic entry ("unknown") it unloads again, as good as none.
  bool found() const { return status_ == 1; }

 private:
  TERMINAL* previous_;
  int status_ = 0;
};

// tigetstr's answer: null where the entry lacks the capability, -1 where the name is not a
// string capability there.
bool present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Where the padding that starts at `at` ends ("$<5>", "$<2.5*/>": digits with at most one point,
// then * or /), or `at` when none starts there.
std::size_t padding_end(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) != "$<") return at;
  std::size_t i = at + 2;
  auto digit = [&] { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  if (!digit() && text.substr(i, 1) != ".") return at;
  while (digit()) ++i;
  if (text.substr(i, 1) == ".") {
    ++i;
    while (digit()) ++i;
  }
  while (i < text.size() && (text[i] == '*' || text[i] == '/')) ++i;
  return text.substr(i, 1) == ">" ? i + 1 : at;
}

// Padding asks tputs for a delay; sequences here are written straight to the terminal, where it
// would show as text.
std::string without_padding(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    if (std::size_t end = padding_end(text, at); end != at) {
      at = end;
    } else {
      kept += text[at++];
    }
  }
  return kept;
}

std::string string_capability(const char* name) {
  const char* value = ::tigetstr(name);
  return present(value) ? without_padding(value) : std::string();
}

bool names_true_colour(const char* colorterm) {
  return colorterm != nullptr &&
         (::strcasecmp(colorterm, "truecolor") == 0 || ::strcasecmp(colorterm, "24bit") == 0);
}

// RGB is an extended capability, a flag in some entries, bits per colour or their layout
// ("8/8/8") in others.
bool entry_has_rgb() {
  return ::tigetflag("RGB") > 0 || ::tigetnum("RGB") > 0 || present(::tigetstr("RGB"));
}

// tiparm evaluates a template on its own, without the entry it came from, so the copy kept here
// serves after the entry is freed.
auto palette_setter(std::string initc) {
  return [initc = std::move(initc)](int index, int red, int green, int blue) {
    const char* sequence = ::tiparm(initc.c_str(), index, red, green, blue);
    return sequence != nullptr ? without_padding(sequence) : std::string();
  };
}

}  // namespace

TerminalCapabilities read_terminal_capabilities(const char* term, const char* colorterm) {
  // setupterm would take a null name for "read TERM yourself".
  if (term == nullptr || *term == '\0') return ansi_bbs_capabilities();
  LoadedEntry entry(term);
  if (!entry.found()) return ansi_bbs_capabilities();

  TerminalCapabilities capabilities;
  capabilities.cursor_addressing = present(::tigetstr("cup"));
  capabilities.colours = std::max(::tigetnum("colors"), 0);
  capabilities.bold = present(::tigetstr("bold"));
  capabilities.blink = present(::tigetstr("blink"));
  capabilities.back_colour_erase = ::tigetflag("bce") > 0;
  capabilities.true_colour = names_true_colour(colorterm) || entry_has_rgb();
  capabilities.hide_cursor = string_capability("civis");
  capabilities.show_cursor = string_capability("cnorm");
  capabilities.wrap_off = string_capability("rmam");
  capabilities.wrap_on = string_capability("smam");
  capabilities.enter_alternate = string_capability("smcup");
  capabilities.leave_alternate = string_capability("rmcup");
  capabilities.reset_palette = string_capability("oc");
  const char* initc = ::tigetstr("initc");
  if (::tigetflag("ccc") > 0 && present(initc)) {
    capabilities.set_palette = palette_setter(initc);
  }
  return capabilities;
}

TerminalCapabilities capabilities_from_environment() {
  return read_terminal_capabilities(std::getenv("TERM"), std::getenv("COLORTERM"));
}

}  // namespace murmlix
