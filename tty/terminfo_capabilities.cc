#include "tty/terminfo_capabilities.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "tty/terminal_quirks.h"

namespace murmlix {
namespace {

// libtinfo, loaded when a full screen first asks: linked in, its start-up (relocations, pages)
// would be paid at every logon by runs that never draw one.
struct Tinfo {
  using Terminal = void*;  // TERMINAL*, opaque here
  int (*setupterm)(const char*, int, int*);
  Terminal (*set_curterm)(Terminal);
  int (*del_curterm)(Terminal);
  int (*tigetflag)(const char*);
  int (*tigetnum)(const char*);
  char* (*tigetstr)(const char*);
  char* (*tiparm)(const char*, ...);
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Null when the library or one of its functions is missing: then no entry can be read.
const Tinfo* tinfo() {
  static const Tinfo* const loaded = []() -> const Tinfo* {
    void* library = ::dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Tinfo functions;
    const bool all = resolve(library, "setupterm", functions.setupterm) &&
                     resolve(library, "set_curterm", functions.set_curterm) &&
                     resolve(library, "del_curterm", functions.del_curterm) &&
                     resolve(library, "tigetflag", functions.tigetflag) &&
                     resolve(library, "tigetnum", functions.tigetnum) &&
                     resolve(library, "tigetstr", functions.tigetstr) &&
                     resolve(library, "tiparm", functions.tiparm);
    return all ? &functions : nullptr;
  }();
  return loaded;
}

// The entry setupterm loads for a name, current only while this lives: the terminal that was
// current before is current again afterwards, and the loaded one is freed.
class LoadedEntry {
 public:
  // The current terminal is asked of set_curterm, not read from the library's variable: a
  // program that links libtinfo has that variable copied into itself.
  LoadedEntry(const Tinfo& tinfo, const char* name)
      : tinfo_(tinfo), previous_(tinfo.set_curterm(nullptr)) {
    // With an error pointer setupterm neither prints nor exits; descriptor -1 keeps it from
    // asking any terminal for its modes or size.
    tinfo_.setupterm(name, -1, &status_);
  }
  ~LoadedEntry() {
    Tinfo::Terminal loaded = tinfo_.set_curterm(previous_);
    if (loaded != nullptr && loaded != previous_) tinfo_.del_curterm(loaded);
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;

  // Status 1 is an entry loaded, even where setupterm calls it an error (a hard-copy terminal).
  // A generic entry ("unknown") it unloads again, as good as none.
  bool found() const { return status_ == 1; }

 private:
  const Tinfo& tinfo_;
  Tinfo::Terminal previous_;
  int status_ = 0;
};

// tigetstr's answer: null where the entry lacks the capability, -1 where the name is not a
// string capability there.
bool present(const char* value) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the library's own sentinel, compared, not used.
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

std::string string_capability(const Tinfo& tinfo, const char* name) {
  const char* value = tinfo.tigetstr(name);
  return present(value) ? without_padding(value) : std::string();
}

// The screens write ECMA-48 cursor moves; an entry whose cup is of another kind (vt52's ESC Y)
// would get sequences it shows as text.
bool has_ansi_cursor_addressing(const Tinfo& tinfo) {
  const char* cup = tinfo.tigetstr("cup");
  if (!present(cup)) return false;
  const char* moved = tinfo.tiparm(cup, 4, 9);
  return moved != nullptr && without_padding(moved) == "\x1b[5;10H";
}

bool names_true_colour(const char* colorterm) {
  return colorterm != nullptr &&
         (::strcasecmp(colorterm, "truecolor") == 0 || ::strcasecmp(colorterm, "24bit") == 0);
}

// RGB is an extended capability, a flag in some entries, bits per colour or their layout
// ("8/8/8") in others.
bool entry_has_rgb(const Tinfo& tinfo) {
  return tinfo.tigetflag("RGB") > 0 || tinfo.tigetnum("RGB") > 0 || present(tinfo.tigetstr("RGB"));
}

// tiparm evaluates a template on its own, without the entry it came from, so the copy kept here
// serves after the entry is freed.
auto palette_setter(const Tinfo& tinfo, std::string initc) {
  return [&tinfo, initc = std::move(initc)](int index, int red, int green, int blue) {
    const char* sequence = tinfo.tiparm(initc.c_str(), index, red, green, blue);
    return sequence != nullptr ? without_padding(sequence) : std::string();
  };
}

}  // namespace

TerminalCapabilities read_terminal_capabilities(const char* term, const char* colorterm) {
  // setupterm would take a null name for "read TERM yourself".
  if (term == nullptr || *term == '\0') return ansi_bbs_capabilities();
  const Tinfo* library = tinfo();
  if (library == nullptr) return ansi_bbs_capabilities();
  const Tinfo& tinfo = *library;
  LoadedEntry entry(tinfo, term);
  if (!entry.found()) return ansi_bbs_capabilities();

  TerminalCapabilities capabilities;
  capabilities.cursor_addressing = has_ansi_cursor_addressing(tinfo);
  capabilities.colours = std::max(tinfo.tigetnum("colors"), 0);
  capabilities.bold = present(tinfo.tigetstr("bold"));
  capabilities.blink = present(tinfo.tigetstr("blink"));
  capabilities.back_colour_erase = tinfo.tigetflag("bce") > 0;
  capabilities.true_colour = names_true_colour(colorterm) || entry_has_rgb(tinfo);
  capabilities.hide_cursor = string_capability(tinfo, "civis");
  capabilities.show_cursor = string_capability(tinfo, "cnorm");
  capabilities.wrap_off = string_capability(tinfo, "rmam");
  capabilities.wrap_on = string_capability(tinfo, "smam");
  capabilities.enter_alternate = string_capability(tinfo, "smcup");
  capabilities.leave_alternate = string_capability(tinfo, "rmcup");
  capabilities.reset_palette = string_capability(tinfo, "oc");
  capabilities.clear_sequence = string_capability(tinfo, "clear");
  const char* initc = tinfo.tigetstr("initc");
  if (tinfo.tigetflag("ccc") > 0 && present(initc)) {
    capabilities.set_palette = palette_setter(tinfo, initc);
  }
  apply_terminal_quirks(term, capabilities);
  return capabilities;
}

}  // namespace murmlix
