/*
 * Checks that a PosixTerminal takes its charset and its capability names from the TerminalSettings
 * it is given. The fixture puts conflicting values in the environment before each test and puts
 * the old ones back afterwards. The capability test passes a reader that records its arguments in
 * globals, which are then compared with the names in the settings.
 */
#include "tty/posix_terminal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "common/charset.h"
#include "common/terminal_capabilities.h"
#include "process/run_settings.h"

namespace murmlix {
namespace {

// The environment says the opposite of every setting below, so that a terminal which still read
// it would be caught.
class PosixTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < std::size(kSet); ++i) {
      // Copied into a string before setenv, which may invalidate the pointer getenv returned.
      if (const char* value = std::getenv(kSet[i].name)) saved_[i] = value;
      ::setenv(kSet[i].name, kSet[i].value, 1);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kSet); ++i) {
      // A variable that was unset is removed again, since leaving it empty would be a different
      // state for later tests.
      if (saved_[i]) {
        ::setenv(kSet[i].name, saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kSet[i].name);
      }
    }
  }

 private:
  static constexpr struct {
    const char* name;
    const char* value;
  } kSet[] = {{"LC_ALL", "C.UTF-8"}, {"TERM", "from-the-environment"}, {"COLORTERM", "truecolor"}};
  std::optional<std::string> saved_[std::size(kSet)];
};

TEST_F(PosixTerminalTest, TheCharsetComesFromTheLocaleNamesItWasGiven) {
  // Rows with several names show the precedence: "C" in lc_all beats a UTF-8 lang, and "C.utf8" in
  // lc_ctype beats "C" in lang.
  const struct {
    std::optional<std::string> lc_all, lc_ctype, lang;
    Charset charset;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, Charset::kRaw},
      {std::nullopt, std::nullopt, "en_US.UTF-8", Charset::kUtf8},
      {"", "", "en_US.UTF-8", Charset::kUtf8},  // an empty name is passed over
      {"C", std::nullopt, "en_US.UTF-8", Charset::kRaw},
      {std::nullopt, "C.utf8", "C", Charset::kUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang.value_or("(unset)"));
    PosixTerminal terminal(
        TerminalSettings{std::nullopt, std::nullopt, c.lc_all, c.lc_ctype, c.lang});
    EXPECT_EQ(terminal.charset(), c.charset);
  }
}

// What the reader was last asked, "(null)" for a null name.
std::string asked_term;
// Globals, because CapabilityReader is a plain function pointer and a lambda with captures could
// not convert to one.
std::string asked_colorterm;

TerminalCapabilities recording_reader(const char* term, const char* colorterm) {
  asked_term = term != nullptr ? term : "(null)";
  asked_colorterm = colorterm != nullptr ? colorterm : "(null)";
  TerminalCapabilities capabilities = ansi_bbs_capabilities();
  // The test looks for this number to see that the reader's answer comes back from capabilities().
  capabilities.colours = 256;
  return capabilities;
}

TEST_F(PosixTerminalTest, TheReaderIsHandedTheTerminalsNamesItWasGiven) {
  const struct {
    std::optional<std::string> term, colorterm;
    const char* asked_term;
    const char* asked_colorterm;
  } cases[] = {
      {"xterm-256color", "24bit", "xterm-256color", "24bit"},
      {std::nullopt, std::nullopt, "(null)", "(null)"},
      {"", "", "", ""},  // empty stays empty, not unset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked_term);
    PosixTerminal terminal(TerminalSettings{c.term, c.colorterm, {}, {}, {}}, recording_reader);
    // Reset after construction, so the names compared below can come neither from the previous row
    // nor from the constructor.
    asked_term = asked_colorterm = "(not asked)";
    EXPECT_EQ(terminal.capabilities().colours, 256);
    EXPECT_EQ(asked_term, c.asked_term);
    EXPECT_EQ(asked_colorterm, c.asked_colorterm);
  }
}

}  // namespace
}  // namespace murmlix
