/*
 * Prints each screen to a Console while a ConsoleTranscript records what comes out, then checks
 * line counts, chosen lines and the cursor. A clear shows in the transcript as a form feed, which
 * is how the tests tell the usage screen from the info screen.
 */
#include "murmlix/screens.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "build_config.h"
#include "testing/console_transcript.h"

namespace murmlix {
namespace {

// The line ends are dropped, and the one that closes the text adds no empty line, so the result
// has as many entries as lines were printed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::string kPhone = build::kBbsPhone;

TEST(ScreensTest, UsageIsTwentyThreeLinesWithoutClearOrBanner) {
  Console console;
  test::ConsoleTranscript transcript(console);
  show_usage(console);
  std::vector<std::string> lines = lines_of(transcript.text);
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(transcript.text.find('\f'), std::string::npos);
  EXPECT_EQ(lines[0], "MURMLIX v2.3\xE1 - Telegard/TAG Rumor Program");
  EXPECT_EQ(lines[1], "Written by KORVAN - [ ZYRK  " + kPhone + " ]");
  EXPECT_NE(lines[2].find(build::kCompiler), std::string::npos);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "This program is a simple progrm that randomizes a number and selects");
  EXPECT_EQ(lines[12], std::string(17, ' ') + "Murmlix.ANS for the rumor in ANSI");
  EXPECT_EQ(lines[19], std::string(27, ' ') + "or with Doorway you can do it ONLINE");
  EXPECT_EQ(lines[22], std::string(17, ' ') + "Murmlix I for Info this Version");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 69u) << line;
}

TEST(ScreensTest, InfoClearsFirstAndLeavesTheCursorOnRowTen) {
  // Starts away from the top, so that row 10 at the end can only come from a clear that sent the
  // cursor home: row 1 plus nine lines.
  Console console(17, 1);
  test::ConsoleTranscript transcript(console);
  show_info(console);
  ASSERT_EQ(transcript.text.front(), '\f');
  // Skips the form feed, which would otherwise be part of the first line.
  std::vector<std::string> lines = lines_of(transcript.text.substr(1));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "7/2/91 - v2.3 beta release");
  EXPECT_EQ(lines[2], "         Changes made from v2.2:");
  EXPECT_EQ(lines[6], std::string(18, ' ') + "Multiple line Rumors was added [maximum of 3 lines]");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(console.row(), 10);
  EXPECT_EQ(console.column(), 1);
}

TEST(ScreensTest, ClosingBannerIsOneLine) {
  EXPECT_EQ(closing_banner(), "MURMLIX v2.3\xE1 - KORVAN  -=[ ZYRK  " + kPhone + " ]=-");
}

}  // namespace
}  // namespace murmlix
