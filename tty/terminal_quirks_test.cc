/*
 * Checks the name matching on a row made up here, then the jfbterm row of the real table, both on
 * hand-built capabilities and through the terminfo reader.
 */
#include "tty/terminal_quirks.h"

#include <gtest/gtest.h>

#include <string>

#include "tty/terminfo_capabilities.h"

namespace murmlix {
namespace {

TEST(TerminalQuirksTest, ARowAppliesToItsFamilyAndItsVariantsOnly) {
  // The mend does nothing, as only the name is under test.
  const TerminalQuirk quirk{"jfbterm", "", [](TerminalCapabilities&) {}};
  const struct {
    const char* term;
    bool applies;
  } cases[] = {{"jfbterm", true},     {"jfbterm-256color", true},
               {"jfbterm256", false}, {"xjfbterm", false},
               {"jfb", false},        {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(quirk_applies(quirk, c.term), c.applies);
  }
}

// One test a row: the entry as read, with the row's mend.

TEST(TerminalQuirksTest, JfbtermGetsNoPaletteChangeForItParsesNoOsc) {
  TerminalCapabilities entry;
  // Filled in first, so that finding it empty afterwards proves the mend removed it.
  entry.set_palette = [](int, int, int, int) { return std::string("\x1b]P0000000"); };
  apply_terminal_quirks("jfbterm", entry);
  EXPECT_FALSE(entry.set_palette);
  EXPECT_FALSE(read_terminal_capabilities("jfbterm", nullptr).set_palette) << "after its entry";
}

}  // namespace
}  // namespace murmlix
