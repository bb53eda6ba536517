/*
 * Checks that read_run_settings() keeps an unset terminal or locale variable apart from an empty
 * one, by changing the process's real environment twice.
 */
#include "process/run_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace murmlix {
namespace {

// An empty variable is set: the locale passes an empty name over, a terminal named "" is not
// one left unnamed.
TEST(RunSettingsTest, TheTerminalsAndTheLocalesNamesKeepUnsetApartFromEmpty) {
  const char* const names[] = {"TERM", "COLORTERM", "LC_ALL", "LC_CTYPE", "LANG"};
  // Copies, since setenv may invalidate what getenv returned; nullopt marks a name to unset again.
  std::optional<std::string> saved[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("COLORTERM");
  ::setenv("LC_ALL", "", 1);
  ::unsetenv("LC_CTYPE");
  ::setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(read_run_settings().terminal,
            (TerminalSettings{"xterm-256color", std::nullopt, "", std::nullopt, "en_US.UTF-8"}));
  ::unsetenv("TERM");
  ::setenv("COLORTERM", "", 1);
  ::setenv("LC_CTYPE", "C", 1);
  // LC_ALL and LANG carry over from the first round; TERM and COLORTERM swap which of them is
  // unset.
  EXPECT_EQ(read_run_settings().terminal,
            (TerminalSettings{std::nullopt, "", "", "C", "en_US.UTF-8"}));
  // Reached even after a mismatch, as EXPECT_EQ does not leave the test.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (saved[i]) {
      ::setenv(names[i], saved[i]->c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace murmlix
