// The console output of the programs as a batch file or a redirected shell sees it.
#include <gtest/gtest.h>

#include <algorithm>

#include "build_config.h"
#include "murmlix/screens.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"

namespace murmlix::test {
namespace {

using ScreensE2eTest = ScratchDirectory;

// Ends each text with a newline, so an empty text stands for a blank line: {"", "a"} gives
// "\na\n".
std::string lines(std::initializer_list<std::string> texts) {
  std::string result;
  for (const std::string& text : texts) result += text + "\n";
  return result;
}

TEST_F(ScreensE2eTest, UsageForAnEmptyWordAndNothingElse) {
  // No argument, one of blanks only, and two empty ones must all count as no word. The first
  // element spells out its type because the list's type is deduced from it; bare inner braces give
  // none.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"   "}, {"", ""}}) {
    Outcome outcome = run_murmlix({args});
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_TRUE(outcome.out.starts_with("MURMLIX v2.3\xE1 - Telegard/TAG Rumor Program\n"));
    EXPECT_TRUE(outcome.out.ends_with("                 Murmlix I for Info this Version\n"));
    // With the first and last lines matched above, the count catches a line lost or added in
    // between.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 23);
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_TRUE(entries().empty()) << "the usage screen touches no file";
}

TEST_F(ScreensE2eTest, InfoWritesNoClearWhenRedirected) {
  Outcome outcome = run_murmlix({{"i"}});
  // Comparing the whole output, from its leading blank line to its trailing one, makes any stray
  // escape sequence fail.
  EXPECT_EQ(outcome.out,
            lines({"", "7/2/91 - v2.3 beta release",
                   "         Changes made from v2.2:", "                  Fixed color mismatches",
                   "                  Removed Quotes from the display of the rumor",
                   "                  Fixed some internal Bugs",
                   "                  Multiple line Rumors was added [maximum of 3 lines]",
                   "                  Started working on VGA Kredit screen", ""}));
}

TEST_F(ScreensE2eTest, UnrecognisedWordsPrintOnlyTheClosingBanner) {
  // Near misses: C2 beside the real C1, and words with a blank or tab that must not be trimmed
  // away.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"R "}, {"RL"}, {"R", "L"}, {"C"}, {"C2"}, {"\tR"}, {"zz"}}) {
    Outcome outcome = run_murmlix({args});
    EXPECT_EQ(outcome.out, closing_banner() + "\n") << args[0];
    EXPECT_EQ(outcome.exit_status, 0);
  }
  // Checked once after the loop, as a file left by any of the runs would still be there.
  EXPECT_TRUE(entries().empty());
}

TEST_F(ScreensE2eTest, Utf8LocaleShowsCp437Glyphs) {
  // The byte E1h that the usage test expects raw must arrive here as C3 9F, the same glyph in
  // UTF-8.
  Outcome outcome = run_murmlix({{"x"}, false, {"LC_ALL=C.UTF-8"}});
  EXPECT_EQ(outcome.out,
            "MURMLIX v2.3\xC3\x9F - KORVAN  -=[ ZYRK  " + std::string(build::kBbsPhone) + " ]=-\n");
}

}  // namespace
}  // namespace murmlix::test
