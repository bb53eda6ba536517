/*
 * Ties each environment variable to the field of RunSettings it fills and to its manual text, and
 * reads the environment through that one table. read_run_settings() walks the rows, asks getenv
 * for the name and lets the row's function pick the optional to fill. settings() hands out the
 * same rows, so what is read and what is documented cannot drift apart. The board directory has no
 * row and keeps its default here.
 */
#include "process/run_settings.h"

#include <cstdlib>

namespace murmlix {
namespace {

// The lambdas capture nothing, so they convert to the plain function pointer in Setting and the
// table can be constexpr. Each row fills a different field, so row order matters to the manual
// pages but not to the reading.
constexpr Setting kSettings[] = {
    {"MURMLIX_COM1", [](RunSettings& s) -> std::optional<std::string>& { return s.com1.com1; }, "",
     ""},
    {"MURMLIX_TELNET", [](RunSettings& s) -> std::optional<std::string>& { return s.com1.telnet; },
     R"man(\fBMURMLIX_TELNET=yes\fP, \fBMURMLIX_TELNET=no\fP
Whether COM1 speaks telnet, for every line: when unset, a DOOR32.SYS type 2
socket and the
.B telnet:
forms do and every other line does not.
Set it where the board's line is not what its type says:
.B no
for a type 2 socket the board relays as plain bytes (the board then doubles
FFh towards the caller itself),
.B yes
for the caller's own telnet socket on the standard streams.
Only a socket speaks telnet:
.B yes
with a terminal or pipes fails as without a device, and so does any value
but these two.
To tell which a board needs, show a rumor holding the byte FFh (a blank in
code page 437): the caller sees one blank with the right setting, and two
blanks, or neither that blank nor the character after it, with the wrong one.
)man",
     ""},
    {"MURMLIX_DOOR32", [](RunSettings& s) -> std::optional<std::string>& { return s.com1.door32; },
     "", ""},
    {"TERM", [](RunSettings& s) -> std::optional<std::string>& { return s.terminal.term; },
     R"man(.BR TERM ", " COLORTERM
The terminal the editor and the credits draw on, as its terminfo entry
describes it: bright colours, blinking, the cursor, auto\-wrap, the alternate
screen and the palette are used only where the entry has them.
Unset, or naming no entry, it is taken for an ANSI\-BBS terminal (cursor
moves, erases and the colours of ANSI.SYS).
.B COLORTERM=truecolor
or
.B 24bit
means 24\-bit colour.
Only these two options and the clear of
.B I
read them.
)man",
     ""},
    {"COLORTERM",
     [](RunSettings& s) -> std::optional<std::string>& { return s.terminal.colorterm; }, "", ""},
    {"LC_ALL", [](RunSettings& s) -> std::optional<std::string>& { return s.terminal.lc_all; },
     R"man(.BR LC_ALL ", " LC_CTYPE ", " LANG
The character set of the console.
When the first of them that is set names a UTF-8 codeset (such as
.B en_US.UTF-8
or
.BR C.utf8 ),
code page 437 glyphs are written as UTF-8, whether or not that locale is
installed, and a character typed in UTF-8 on that terminal is taken as its
code page 437 byte (one that code page 437 lacks is ignored); otherwise
glyphs go out as raw code page 437 bytes, as BBS terminals expect, and typed
bytes are taken as they come, as are keys from a pipe.
The files always hold code page 437 bytes.
)man",
     R"man(.BR LC_ALL ", " LC_CTYPE ", " LANG
As for
.BR murmlix (1):
with a UTF-8 codeset the console gets UTF-8, otherwise raw code page 437
bytes; the file always holds code page 437 bytes.
)man"},
    {"LC_CTYPE", [](RunSettings& s) -> std::optional<std::string>& { return s.terminal.lc_ctype; },
     "", ""},
    {"LANG", [](RunSettings& s) -> std::optional<std::string>& { return s.terminal.lang; }, "", ""},
};

}  // namespace

// The span refers to an array of static storage, so it stays valid for the whole run.
std::span<const Setting> settings() { return kSettings; }

RunSettings read_run_settings() {
  RunSettings read;
  for (const Setting& setting : kSettings) {
    // A string_view promises no terminating NUL, which getenv needs, hence the string. That
    // temporary may go at once: the value points into the environment, not into the name.
    if (const char* value = std::getenv(std::string(setting.name).c_str())) {
      // A copy, so a later setenv does not change settings already read. LC_ALL="" gives an
      // optional holding ""; with LC_ALL unset getenv returns null and the field stays nullopt.
      setting.field(read) = value;
    }
  }
  return read;
}

}  // namespace murmlix
