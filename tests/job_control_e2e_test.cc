// Stopped and resumed from a job-control shell, a program that holds the terminal gives it back
// and takes it again: bash runs the real programs in a pseudo-terminal, a terminal emulator
// reads the screen, and a real `fg` resumes them.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/vterm_terminal.h"
#include "tests/fast_clock.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPrompt = "shell> ";
// TerminalSession reads only inside wait_for; waiting for what is never written reads for a
// while.
const std::string kNeverWritten = "\x01\x02";
const std::string kBlock = "\u2588";

std::string colour_text(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&colour)) return std::to_string(colour.indexed.idx);
  return std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
         std::to_string(colour.rgb.blue);
}

// Every row as a person sees it: each cell's character, background and, unless it is a blank
// (whose foreground cannot be seen), foreground and blink.
std::vector<std::string> picture(const VtermTerminal& terminal) {
  std::vector<std::string> rows;
  for (int row = 1; row <= terminal.rows(); ++row) {
    std::ostringstream text;
    for (int column = 1; column <= terminal.columns(); ++column) {
      const VTermScreenCell cell = terminal.cell(row, column);
      const char32_t character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      text << static_cast<unsigned long>(character) << '/' << colour_text(cell.bg);
      if (character != U' ') text << '/' << colour_text(cell.fg) << (cell.attrs.blink ? "b" : "");
      text << ' ';
    }
    rows.push_back(text.str());
  }
  return rows;
}

// A row's characters, an erased cell as a blank; the block is the only one beyond ASCII.
std::string row_text(const VtermTerminal& terminal, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t code = terminal.character(row, column);
    text += code == U'\u2588' ? kBlock : std::string(1, code == 0 ? ' ' : static_cast<char>(code));
  }
  return text;
}

// bash with job control (line editing off: at its prompt the terminal keeps the modes the
// shell gives its jobs) in a window of rows x 80, with an emulator following its output.
class JobControlE2eTest : public ScratchDirectory {
 protected:
  void start_shell(int rows) {
    terminal_.emplace(rows, 80);
    seen_ = 0;
    shell_.emplace(
        std::vector<std::string>{"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"},
        std::vector<std::string>{"PS1=" + kPrompt, "HISTFILE=/dev/null", "TERM=dumb",
                                 "LC_ALL=C.UTF-8", "TZ=UTC"},
        rows, 80);
    ASSERT_TRUE(shell_->wait_for(kPrompt)) << shell_->output();
  }
  TerminalSession& shell() { return *shell_; }
  const VtermTerminal& terminal() { return *terminal_; }

  // Runs the program with the option as a job of the shell, with the environment changes
  // ("NAME=value") besides; program_ is its pid once it runs.
  void run(const std::string& program, const std::string& option,
           const std::vector<std::string>& environment = {}) {
    // The shell's own terminal is dumb, so that it writes no sequences; the program's is not.
    std::string assignments = "TERM=xterm-256color COLORTERM=truecolor ";
    for (const std::string& change : environment) {
      const std::size_t equals = change.find('=');
      assignments += change.substr(0, equals + 1) + "'" + change.substr(equals + 1) + "' ";
    }
    shell_->type(assignments + program + " " + option + "\r");
    const std::string children = "/proc/" + std::to_string(shell_->pid()) + "/task/" +
                                 std::to_string(shell_->pid()) + "/children";
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      program_ = 0;
      std::ifstream(children) >> program_;
      std::error_code error;
      const std::string exe = "/proc/" + std::to_string(program_) + "/exe";
      if (program_ > 0 && fs::equivalent(exe, program, error)) return;
      ASSERT_LT(Clock::now(), deadline) << "no " << program << " under the shell";
      shell_->wait_for(kNeverWritten, 10);
    }
  }

  // Sends the signal to the program and waits for the shell to report the stop.
  void stop(int signal_number) {
    mark_ = shell_->output().size();
    ASSERT_EQ(::kill(program_, signal_number), 0);
    ASSERT_TRUE(shell_->wait_for("Stopped", 5000, mark_)) << shell_->output().substr(mark_);
    ASSERT_TRUE(shell_->wait_for(kPrompt, 5000, mark_));
    catch_up();
  }
  // What the program and the shell wrote since the last stop began.
  std::string since_stop() const { return shell_->output().substr(mark_); }

  void fg() { shell_->type("fg\r"); }

  // Reads the output until the check passes.
  bool shows(const std::function<bool()>& check) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      catch_up();
      if (check()) return true;
      if (Clock::now() >= deadline) return false;
      shell_->wait_for(kNeverWritten, 20);
    }
  }
  bool modes_become(const std::string& modes) {
    return shows([&] { return shell_->modes() == modes; });
  }
  bool row_shows(int row, const std::string& text, int first = 1) {
    return shows([&] {
      int columns = 0;
      for (const char byte : text) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      return row_text(*terminal_, row, first, first + columns - 1) == text;
    });
  }

  // Every glyph of the credit line in its last blue, as the key wait shows it.
  bool credit_line_lit() {
    bool lit = false;
    for (int column = 1; column <= 80; ++column) {
      const VTermScreenCell cell = terminal_->cell(13, column);
      if (cell.chars[0] == 0 || cell.chars[0] == U' ') continue;
      if (colour_text(cell.fg) != "0,0,247") return false;
      lit = true;
    }
    return lit;
  }

  // Waits for the shell's prompt after the program has ended, and ends the shell.
  void leave_shell(std::size_t program_ended_after) {
    EXPECT_TRUE(shell_->wait_for(kPrompt, 5000, program_ended_after)) << shell_->output();
    shell_->type("exit\r");
    EXPECT_EQ(shell_->wait_exit(), 0);
  }

 private:
  void catch_up() {
    const std::string& written = shell_->output();
    terminal_->feed(std::string_view(written).substr(seen_));
    seen_ = written.size();
  }

  std::optional<TerminalSession> shell_;
  std::optional<VtermTerminal> terminal_;
  std::size_t seen_ = 0;
  std::size_t mark_ = 0;
  pid_t program_ = 0;
};

TEST_F(JobControlE2eTest, TheEditorGivesTheTerminalBackWhenStoppedAndTakesItAgainAfterFg) {
  for (int signal_number : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    start_shell(25);
    run(MURMLIX_PATH, "A");
    ASSERT_TRUE(row_shows(4, "  [" + kBlock)) << shell().output();
    shell().type("ab");
    ASSERT_TRUE(row_shows(4, "  [ab" + kBlock));
    const std::string raw = shell().modes();
    ASSERT_NE(raw, shell().modes_at_start());
    const std::vector<std::string> before = picture(terminal());

    stop(signal_number);
    if (signal_number == SIGTSTP) {
      EXPECT_EQ(shell().modes(), shell().modes_at_start());
      EXPECT_NE(since_stop().find("\x1b[?25h"), std::string::npos) << "the cursor shown";
      EXPECT_NE(since_stop().find("\x1b[?7h"), std::string::npos) << "auto-wrap on";
    }
    EXPECT_NE(picture(terminal()), before) << "the shell wrote over the screen";

    fg();
    EXPECT_TRUE(modes_become(raw));
    EXPECT_TRUE(shows([&] { return picture(terminal()) == before; })) << "repainted whole";

    shell().type("c\r");
    ASSERT_TRUE(row_shows(7, "Save rumor, Abort, Replace exsisting rumor [S/A/R]"));
    const std::size_t saving = shell().output().size();
    shell().type("s");
    leave_shell(saving);
    EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes(" 1", {"abc\x1b[0m"}));
    fs::remove("MURMLIX.DAT");
  }
}

TEST_F(JobControlE2eTest, TheCreditsGiveTheTextScreenBackWhenStoppedAndThePictureComesBack) {
  for (int signal_number : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(::strsignal(signal_number));
    start_shell(30);
    run(MURMLIX_PATH, "K", fast_clock());
    ASSERT_TRUE(row_shows(24, "Press any Key", 33)) << shell().output();
    ASSERT_TRUE(shows([&] { return credit_line_lit(); })) << "the key wait after the ramp";
    const std::string raw = shell().modes();
    const std::vector<std::string> before = picture(terminal());

    stop(signal_number);
    if (signal_number == SIGTSTP) {
      EXPECT_FALSE(terminal().alternate_screen());
      EXPECT_TRUE(terminal().cursor_visible());
      EXPECT_EQ(shell().modes(), shell().modes_at_start());
    }

    fg();
    EXPECT_TRUE(modes_become(raw));
    EXPECT_TRUE(shows([&] {
      return terminal().alternate_screen() && !terminal().cursor_visible() &&
             picture(terminal()) == before;
    })) << "the picture whole, in its colours";

    const std::size_t ending = shell().output().size();
    shell().type("x");
    leave_shell(ending);
  }
}

// brisko refused by a read-only murmlix.ans waits for a key in raw mode.
TEST_F(JobControlE2eTest, TheFailureReportsKeyWaitGivesTheModesBackAndTakesRawModeAgain) {
  write_file("murmlix.ans", "old");
  fs::permissions("murmlix.ans", fs::perms::owner_read);
  start_shell(25);
  run(BRISKO_PATH, "");
  ASSERT_TRUE(shell().wait_for("Hit any key to return to system"));
  const std::string raw = shell().modes();
  ASSERT_NE(raw, shell().modes_at_start());

  stop(SIGTSTP);
  EXPECT_EQ(shell().modes(), shell().modes_at_start());
  fg();
  EXPECT_TRUE(modes_become(raw));

  const std::size_t ending = shell().output().size();
  shell().type("\r");
  leave_shell(ending);
  EXPECT_EQ(shell().modes(), shell().modes_at_start());
}

}  // namespace
}  // namespace murmlix::test
