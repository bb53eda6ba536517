// The fixtures of tests/com1_lines.h against the table of line kinds: a kind added to the
// table without a fixture would be run by none of the tests of every line.
#include "tests/com1_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "testing/scratch_directory.h"

namespace murmlix::test {
namespace {

// How the table's row names its kind, for a failure's message.
std::string named(const Com1Kind& kind, bool telnet = false) {
  if (kind.variable.empty()) return "COM1 with no setting";
  const std::string form = kind.exact || !kind.form.empty() ? std::string(kind.form) : "VALUE";
  return std::string(kind.variable) + "=" + (telnet ? "telnet:" : "") + form +
         (kind.exact || kind.form.empty() ? "" : "...");
}

// The line a fixture's environment chooses, as the programs read it.
Com1Choice chosen(const Com1Line& line) {
  std::optional<std::string> door32;
  std::optional<std::string> com1;
  for (const std::string& setting : line.environment) {
    const std::size_t equals = setting.find('=');
    const std::string_view name = std::string_view(setting).substr(0, equals);
    const std::string value = setting.substr(equals + 1);
    if (name == "MURMLIX_DOOR32") door32 = value;
    if (name == "MURMLIX_COM1") com1 = value;
  }
  return choose_com1(door32 ? door32->c_str() : nullptr, com1 ? com1->c_str() : nullptr);
}

class Com1LinesTest : public ScratchDirectory {};

TEST_F(Com1LinesTest, EveryKindOfLineHasAFixtureOrIsNamedAsHavingNone) {
  const Com1Lines lines;
  for (const Com1Line& line : lines.all()) {
    EXPECT_EQ(chosen(line).kind, line.kind) << line.name << ": its settings choose another kind";
  }
  for (const Com1Kind& kind : com1_kinds()) {
    const auto of_kind = [&](const Com1Line& line) { return line.kind == kind.kind; };
    if (std::ranges::find(kKindsWithoutFixture, kind.kind) != std::end(kKindsWithoutFixture)) {
      EXPECT_FALSE(std::ranges::any_of(lines.all(), of_kind))
          << named(kind) << " has a fixture: take it out of kKindsWithoutFixture";
      continue;
    }
    EXPECT_TRUE(std::ranges::any_of(lines.all(), of_kind))
        << "no fixture in tests/com1_lines.cc for the line kind " << named(kind);
    if (kind.telnet_form) {
      EXPECT_TRUE(std::ranges::any_of(lines.all(),
                                      [&](const Com1Line& line) {
                                        return of_kind(line) && line.telnet &&
                                               chosen(line).telnet == true;
                                      }))
          << "no fixture in tests/com1_lines.cc for the line kind " << named(kind, true);
    }
  }
}

}  // namespace
}  // namespace murmlix::test
