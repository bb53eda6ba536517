/*
 * Checks how the environment becomes run settings, in two steps. The choice of the line is tested
 * as a table of plain strings, without touching the environment; the other tests set real
 * variables and read them back through read_run_settings. Those change the state of the whole
 * process, so they clear or restore the variables they set.
 */
#include "platform/run_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace murmlix {
namespace {

using Kind = Com1Choice::Kind;

TEST(RunSettingsTest, TheLineIsChosenFromTheDropFileOrTheNameOfComOne) {
  // Names are matched exactly and by prefix: "STDIO" and "telnet:/dev/pts/1" match no special
  // form, so each is a device path, kept whole. Once fd: or telnet:fd: has matched, a bad number
  // gives kUnusable and never falls back to a device.
  const struct {
    const char* door32;
    const char* com1;
    Com1Choice chosen;
  } cases[] = {
      {nullptr, nullptr, {Kind::kDefaultDevice, ""}},
      {nullptr, "/dev/pts/7", {Kind::kDevice, "/dev/pts/7"}},
      {nullptr, "", {Kind::kDevice, ""}},
      {"/bbs/node1/DOOR32.SYS", "/dev/pts/7", {Kind::kDropFile, "/bbs/node1/DOOR32.SYS"}},
      {"", "stdio", {Kind::kDropFile, ""}},
      {nullptr, "stdio", {Kind::kStandardStreams, ""}},
      {nullptr, "STDIO", {Kind::kDevice, "STDIO"}},
      {nullptr, "fd:0", {Kind::kDescriptor, "", 0, false}},
      {nullptr, "fd:12", {Kind::kDescriptor, "", 12, false}},
      {nullptr, "telnet:fd:5", {Kind::kDescriptor, "", 5, true}},
      {nullptr, "fd:", {Kind::kUnusable, ""}},
      {nullptr, "fd:-1", {Kind::kUnusable, ""}},
      {nullptr, "fd: 3", {Kind::kUnusable, ""}},
      {nullptr, "fd:3x", {Kind::kUnusable, ""}},
      {nullptr, "fd:99999999999", {Kind::kUnusable, ""}},
      {nullptr, "telnet:fd:", {Kind::kUnusable, ""}},
      {nullptr, "telnet:/dev/pts/1", {Kind::kDevice, "telnet:/dev/pts/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.door32 ? c.door32 : "(unset)") << " " << (c.com1 ? c.com1 : "(unset)"));
    // The comparison covers every field, so the rows that name no descriptor also check that it
    // stays -1 and telnet false.
    EXPECT_EQ(choose_com1(c.door32, c.com1), c.chosen);
  }
}

TEST(RunSettingsTest, TheSettingsComeFromTheEnvironment) {
  ::setenv("MURMLIX_COM1", "fd:4", 1);
  ::unsetenv("MURMLIX_DOOR32");
  EXPECT_EQ(read_run_settings().com1, (Com1Choice{Kind::kDescriptor, "", 4, false}));
  ::setenv("MURMLIX_DOOR32", "DOOR32.SYS", 1);
  // MURMLIX_COM1 is still fd:4 here, so this also shows the drop file winning over it.
  EXPECT_EQ(read_run_settings().com1, (Com1Choice{Kind::kDropFile, "DOOR32.SYS"}));
  ::unsetenv("MURMLIX_DOOR32");
  ::unsetenv("MURMLIX_COM1");
}

// An empty variable is set: the locale passes an empty name over, a terminal named "" is not
// one left unnamed.
TEST(RunSettingsTest, TheTerminalsAndTheLocalesNamesKeepUnsetApartFromEmpty) {
  const char* const names[] = {"TERM", "COLORTERM", "LC_ALL", "LC_CTYPE", "LANG"};
  // Copies, because a later setenv may invalidate what getenv returned; nullopt records that the
  // variable was unset.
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
  // LC_ALL and LANG keep their values from the first round, while TERM goes from set to unset and
  // COLORTERM from unset to empty.
  EXPECT_EQ(read_run_settings().terminal,
            (TerminalSettings{std::nullopt, "", "", "C", "en_US.UTF-8"}));
  // The EXPECT checks above do not end the test when they fail, so the variables are put back then
  // too.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // Asks whether there was a value, not whether it had text: a variable that was empty before is
    // set to empty again.
    if (saved[i]) {
      ::setenv(names[i], saved[i]->c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace murmlix
