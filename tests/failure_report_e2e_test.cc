// The failure report as a sysop at a terminal sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "murmlix/traps.h"
#include "testing/scratch_directory.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

class FailureReportE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    // The contents go in first, because the next step leaves the file without a write bit.
    write_file("murmlix.ans", "old");
    fs::permissions("murmlix.ans", fs::perms::owner_read);
  }
};

TEST_F(FailureReportE2eTest, AtATerminalTheReportWaitsForAKey) {
  TerminalSession brisko({BRISKO_PATH}, {"LC_ALL=C"});
  ASSERT_TRUE(brisko.wait_for("Hit any key to return to system")) << brisko.output();
  EXPECT_NE(brisko.output().find("Path/File access error in module BRISKO   at address "),
            std::string::npos);
  // The banner must be missing: the run reports the failure instead of finishing normally.
  EXPECT_EQ(brisko.output().find("Brisko v1.2"), std::string::npos);
  // Here -1 means the program was still running when the wait ended, so the key has to be typed
  // after this check.
  EXPECT_EQ(brisko.wait_exit(800), -1) << "it must wait for the key";
  brisko.type("x");
  // Even a reported failure ends with status 0, so only the text tells it apart.
  EXPECT_EQ(brisko.wait_exit(), 0);
  EXPECT_EQ(read_file("murmlix.ans"), "old");
}

TEST_F(FailureReportE2eTest, TheMainHandlerNeverWaits) {
  TerminalSession murmlix({MURMLIX_PATH, "R"}, {"LC_ALL=C"});
  EXPECT_EQ(murmlix.wait_exit(), 0);
  // The terminal turns the program's newline into "\r\n", unlike output read through a pipe.
  EXPECT_NE(murmlix.output().find(std::string(kMainHandlerLine) + "\r\n"), std::string::npos);
  EXPECT_EQ(murmlix.output().find("Hit any key"), std::string::npos);
}

}  // namespace
}  // namespace murmlix::test
