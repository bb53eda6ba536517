/*
 * Picks one locale name by precedence, then cuts its codeset out as views into the caller's
 * strings, copying nothing.
 */
#include "terminal/locale_charset.h"

#include <string_view>

#include "common/ascii.h"

namespace murmlix {

Charset charset_of_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  std::string_view name;
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return Charset::kRaw;
  std::string_view codeset = name.substr(dot + 1);
  // Without '@', find gives npos and substr keeps the whole rest; "Utf-8@euro" becomes "Utf-8".
  codeset = codeset.substr(0, codeset.find('@'));
  return equal_ignoring_case(codeset, "utf-8") || equal_ignoring_case(codeset, "utf8")
             ? Charset::kUtf8
             : Charset::kRaw;
}

}  // namespace murmlix
