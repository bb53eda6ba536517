/*
 * Prints the program's fixed texts line by line, with the version, phone number and compiler name
 * filled in from constants. The usage screen and the banner need only a Channel and go below
 * whatever is already shown, while the info screen takes a Console because it clears first. The
 * tests compare many of these lines letter for letter, so a change of wording or spacing has to be
 * made there too.
 */
#include "murmlix/screens.h"

#include <string>

#include "build_config.h"
#include "murmlix/version.h"

namespace murmlix {
namespace {

// These 19 lines follow the four that show_usage builds, which makes a screen of 23. The tests
// hold each line to at most 69 characters.
constexpr std::string_view kUsageBody[] = {
    "",
    "This program is a simple progrm that randomizes a number and selects",
    "a rumor according to that number.",
    "",
    "Due to the fact that different BBS programs send there information",
    "through the com ports differently Murmlix defaults to creating",
    "all of its info into files in which the BBS can then display in its",
    "own way at any time.",
    "                 Murmlix.ANS for the rumor in ANSI",
    "                 Murmlixs.ANS for the rumor list in ANSI",
    "",
    "Command line options are as follows:",
    "                 Murmlix R to randomly create Murmlix.ans",
    "                 Murmlix L to create Murmlixs.ans",
    "                 Murmlix A to Add/Replace a Rumor LOCALLY",
    "                           or with Doorway you can do it ONLINE",
    "                 Murmlix K to display Kredits <<Requires VGA>>",
    "                 Murmlix N to restart murmlix.dat",
    "                 Murmlix I for Info this Version",
};

// Nine lines, the blank first and last ones included: after the clear they leave the cursor on row
// 1 + 9 = 10, which the tests check.
constexpr std::string_view kInfo[] = {
    "",
    "7/2/91 - v2.3 beta release",
    "         Changes made from v2.2:",
    "                  Fixed color mismatches",
    "                  Removed Quotes from the display of the rumor",
    "                  Fixed some internal Bugs",
    "                  Multiple line Rumors was added [maximum of 3 lines]",
    "                  Started working on VGA Kredit screen",
    "",
};

}  // namespace

// Returns the text without a line end; show_closing_banner adds it through print_line.
std::string closing_banner() {
  return std::string("MURMLIX ") + std::string(kVersion) + " - KORVAN  -=[ ZYRK  " +
         build::kBbsPhone + " ]=-";
}

void show_usage(Channel& console) {
  print_line(console,
             std::string("MURMLIX ") + std::string(kVersion) + " - Telegard/TAG Rumor Program");
  print_line(console, std::string("Written by KORVAN - [ ZYRK  ") + build::kBbsPhone + " ]");
  print_line(console, std::string("This version was made with ") + build::kCompiler);
  print_line(console, "Version 3.0 will be made with either Rust or Free Pascal");
  for (std::string_view line : kUsageBody) print_line(console, line);
}

void show_info(Console& console) {
  console.clear();
  for (std::string_view line : kInfo) print_line(console, line);
}

void show_closing_banner(Channel& console) { print_line(console, closing_banner()); }

}  // namespace murmlix
