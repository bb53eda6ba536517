/*
 * Runs a table of variable triples through charset_of_locale and compares each result with the
 * expected charset; the values go in as arguments, so the environment of the test run plays no
 * part.
 */
#include "terminal/locale_charset.h"

#include <gtest/gtest.h>

namespace murmlix {
namespace {

TEST(LocaleCharsetTest, TheFirstSetVariableNamesTheCodeset) {
  // Null stands for an unset variable. Where two rows' names compete, they differ in charset, so a
  // wrong precedence changes the result.
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    Charset expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, Charset::kRaw},
      {nullptr, nullptr, "en_US.UTF-8", Charset::kUtf8},
      {nullptr, nullptr, "C.utf8", Charset::kUtf8},
      {nullptr, nullptr, "de_DE.Utf-8@euro", Charset::kUtf8},
      {nullptr, nullptr, "de_DE@euro", Charset::kRaw},
      {nullptr, nullptr, "en_US", Charset::kRaw},
      {nullptr, nullptr, "en_US.ISO-8859-1", Charset::kRaw},
      {nullptr, nullptr, "en_US.UTF-16", Charset::kRaw},
      {nullptr, nullptr, "POSIX", Charset::kRaw},
      {"C", nullptr, "en_US.UTF-8", Charset::kRaw},  // LC_ALL wins
      {nullptr, "C", "en_US.UTF-8", Charset::kRaw},  // then LC_CTYPE
      {nullptr, "sv_SE.UTF-8", "C", Charset::kUtf8},
      {"", "", "en_US.UTF-8", Charset::kUtf8},            // set but empty counts as unset
      {"xx_YY.UTF-8", nullptr, nullptr, Charset::kUtf8},  // not installed: still the name's
  };
  for (const auto& c : cases) {
    // Labels a failure with its row; "-" marks null, which keeps it apart from an empty string.
    SCOPED_TRACE(testing::Message()
                 << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
                 << (c.lang ? c.lang : "-"));
    EXPECT_EQ(charset_of_locale(c.lc_all, c.lc_ctype, c.lang), c.expected);
  }
}

}  // namespace
}  // namespace murmlix
