#include "terminal/failure_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/fake_terminal.h"

namespace murmlix {
namespace {

using test::FakeTerminal;

const Failure kFailure(ErrorCode::kPermissionDenied, Location{0x1A2B, 0x00C4});
// The report starts on a line of its own: an empty one when none was begun.
const std::string kReportLine = "Permission denied in module BRISKO   at address 1A2B:00C4\n";

TEST(FailureReportTest, WithNobodyToReadItIsTheLineAlone) {
  const struct {
    const char* name;
    bool output_is_terminal;
    bool input_is_terminal;
  } cases[] = {{"output a pipe", false, true}, {"input a pipe", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal fake;
    fake.is_terminal = c.output_is_terminal;
    fake.input_is_terminal = c.input_is_terminal;
    fake.type("x");
    {
      LineConsole standard(fake);
      standard.model().item("Rumor");  // a line begun is ended first
      report_failure(standard, kFailure, "BRISKO");
    }
    EXPECT_EQ(fake.screen.take(), "Rumor\n" + kReportLine);
    EXPECT_FALSE(fake.keys_held);
    EXPECT_EQ(fake.events.size(), 1u);  // no key taken
  }
}

TEST(FailureReportTest, AtATerminalWaitsForAKeyTypedAfterTheReportWasReadable) {
  FakeTerminal fake;
  fake.typed_ahead = {"\r", "y"};
  fake.type("x");
  fake.type("z");
  {
    LineConsole standard(fake);
    report_failure(standard, kFailure, "BRISKO");
  }
  const std::string report = "\n" + kReportLine + "\nHit any key to return to system";
  ASSERT_EQ(fake.shown_at_key_reads.size(), 1u);
  EXPECT_EQ(fake.shown_at_key_reads[0], report);  // shown before the wait
  EXPECT_EQ(fake.discarded_after, std::chrono::milliseconds(250));
  EXPECT_EQ(fake.shown_at_discard, report);  // readable during the pause
  EXPECT_EQ(fake.events.size(), 1u);         // "x" dismissed it, "z" is left
  EXPECT_EQ(fake.screen.take(), report + "\n");
}

// The shell resumed the program (raw keys again), then the sysop pressed a key.
TEST(FailureReportTest, AResumeDuringTheWaitIsServedAndTheKeyStillEndsIt) {
  FakeTerminal fake;
  fake.stop_and_resume();
  fake.type("x");
  {
    LineConsole standard(fake);
    report_failure(standard, kFailure, "BRISKO");
  }
  EXPECT_TRUE(fake.events.empty());
  EXPECT_FALSE(fake.take_request());  // served, not left waiting
}

TEST(FailureReportTest, AModuleNameOfEightOrMoreIsNotPadded) {
  FakeTerminal fake;
  fake.is_terminal = false;
  {
    LineConsole standard(fake);
    report_failure(standard, kFailure, "MURMLIXS");
  }
  EXPECT_EQ(fake.screen.take(), "\nPermission denied in module MURMLIXS at address 1A2B:00C4\n");
}

TEST(FailureReportTest, ATerminalThatWentAwayEndsTheWaitQuietly) {
  FakeTerminal fake;  // no key will ever come
  LineConsole standard(fake);
  EXPECT_NO_THROW(report_failure(standard, kFailure, "MURMLIX"));
}

}  // namespace
}  // namespace murmlix
