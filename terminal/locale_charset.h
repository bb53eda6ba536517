// The console's charset from the locale variables, as terminal programs commonly decide it:
// without loading the locale, which would cost a logon run more than its whole pick.
#pragma once

#include "common/charset.h"

namespace murmlix {

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty names the locale; UTF-8
// when its codeset (after '.', up to '@') is "UTF-8" or "utf8" in any case, else raw. A name
// the system has no locale for still counts: the terminal is what the name says.
Charset charset_of_locale(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace murmlix
