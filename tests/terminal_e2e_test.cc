// The terminal is given back as it was found, however the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "testing/scratch_directory.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

// brisko refused by a read-only murmlix.ans waits for a key in raw mode: a program holding the
// terminal, as the full-screen features do.
class TerminalE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    write_file("murmlix.ans", "old");
    fs::permissions("murmlix.ans", fs::perms::owner_read);
  }
};

TEST_F(TerminalE2eTest, ModesComeBackAfterAKeyAndAfterEverySignal) {
  struct Case {
    std::string name;
    int signal_number;  // 0: a key ends the wait
  };
  for (const Case& c :
       {Case{"key", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(c.name);
    TerminalSession brisko({BRISKO_PATH}, {"LC_ALL=C"});
    const std::string& before = brisko.modes_at_start();
    ASSERT_TRUE(brisko.wait_for("Hit any key to return to system"));
    EXPECT_NE(brisko.modes(), before) << "the wait runs in raw mode";
    if (c.signal_number == 0) {
      usleep(400'000);      // past the pause in which keys typed ahead are thrown away
      brisko.type("\x03");  // Ctrl-C is a key like any other
    } else {
      kill(brisko.pid(), c.signal_number);
    }
    EXPECT_EQ(brisko.wait_exit(), 0);
    EXPECT_EQ(brisko.modes(), before);
  }
}

TEST_F(TerminalE2eTest, TheFullScreenEditorGivesTheTerminalBackHoweverItEnds) {
  for (int signal_number : {0, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TerminalSession editor({MURMLIX_PATH, "A"}, {"LC_ALL=C"});
    const std::string& before = editor.modes_at_start();
    ASSERT_TRUE(editor.wait_for("perline:"));
    ASSERT_TRUE(editor.wait_for("\x1b[?25l"));
    if (signal_number == 0) {
      editor.type("\r");  // Enter on an empty first line ends the editor
    } else {
      kill(editor.pid(), signal_number);
    }
    EXPECT_EQ(editor.wait_exit(), 0);
    EXPECT_EQ(editor.modes(), before);
    std::string tail = editor.output().substr(editor.output().rfind("\x1b[?25l"));
    if (signal_number == SIGHUP) {
      EXPECT_EQ(tail.find("\x1b[?25h"), std::string::npos)
          << "nothing more for a caller who hung up";
    } else {
      EXPECT_NE(tail.find("\x1b[0m"), std::string::npos);
      EXPECT_NE(tail.find("\x1b[?7h"), std::string::npos);
      EXPECT_TRUE(tail.ends_with("\x1b[?25h")) << "the cursor is shown last";
    }
  }
}

// With the terminal's own clear, and none where it has none.
TEST_F(TerminalE2eTest, TheInfoScreenClearsATerminalFirst) {
  const struct {
    const char* term;
    const char* clear;
  } cases[] = {{"TERM=xterm-256color", "\x1b[H\x1b[2J"},
               {"TERM=linux", "\x1b[H\x1b[J"},
               {"TERM=dumb", ""},
               {"TERM", "\x1b[H\x1b[2J"}};  // unset: an ANSI-BBS terminal
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalSession info({MURMLIX_PATH, "I"}, {"LC_ALL=C", c.term});
    EXPECT_EQ(info.wait_exit(), 0);
    EXPECT_TRUE(
        info.output().starts_with(std::string(c.clear) + "\r\n7/2/91 - v2.3 beta release\r\n"))
        << info.output();
  }
}

}  // namespace
}  // namespace murmlix::test
