// Option K as a sysop at a terminal sees it, read through a terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "build_config.h"
#include "murmlix/traps.h"
#include "testing/scratch_directory.h"
#include "testing/vterm_terminal.h"
#include "tests/fast_clock.h"
#include "tests/process_cpu.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kBlock = "\u2588";
const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"};

// The emulator as xterm, on the credits' window; it follows the program's output as it comes.
class Terminal : public VtermTerminal {
 public:
  Terminal(int rows, int columns) : VtermTerminal(rows, columns) {}

  // Takes what the program wrote since the last call.
  void catch_up(const std::string& written) {
    feed(std::string_view(written).substr(seen_));
    seen_ = written.size();
  }
  // As UTF-8, an erased cell as a blank.
  std::string text(int row, int first = 1, int last = 0) const {
    std::string out;
    for (int column = first; column <= (last == 0 ? columns() : last); ++column) {
      const char32_t code = cell(row, column).chars[0];
      if (code == 0 || code < 0x80) {
        out += code == 0 ? ' ' : static_cast<char>(code);
      } else {  // the block is the only other glyph the credits show
        out += code == U'\u2588' ? kBlock : "?";
      }
    }
    return out;
  }
  bool foreground_is(int row, int column, int red, int green, int blue) const {
    const VTermColor colour = cell(row, column).fg;
    return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == red && colour.rgb.green == green &&
           colour.rgb.blue == blue;
  }

 private:
  std::size_t seen_ = 0;
};

long ms_since(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// What the text screen shows once the program has given it back: nothing was ever written to
// it, so every row is blank and the cursor where the program found it.
void expect_text_screen_untouched(const Terminal& terminal, int rows) {
  EXPECT_FALSE(terminal.alternate_screen());
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor(), std::make_pair(1, 1)) << "no line end after the credits";
  for (int row = 1; row <= rows; ++row) {
    EXPECT_EQ(terminal.text(row), std::string(80, ' ')) << "row " << row;
  }
}

// Reads what the program writes until the terminal shows the prompt of the key wait.
bool shows_prompt(TerminalSession& credits, Terminal& terminal) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  // TerminalSession reads only while it waits for a text; this one is never written.
  const std::string never_written = "\x01\x02";
  for (;;) {
    terminal.catch_up(credits.output());
    if (terminal.text(24, 33, 45) == "Press any Key") return true;
    if (Clock::now() >= deadline) return false;
    credits.wait_for(never_written, 20);
  }
}

class CreditsE2eTest : public ScratchDirectory {
 protected:
  // murmlix K in a terminal of rows x 80, on the fast clock unless the timing is what is tried.
  TerminalSession& start(int rows, bool real_clock = false) {
    std::vector<std::string> environment = kUtf8;
    if (!real_clock) {
      for (const std::string& change : fast_clock()) environment.push_back(change);
    }
    credits_.emplace(std::vector<std::string>{MURMLIX_PATH, "K"}, environment, rows, 80);
    modes_before_ = credits_->modes_at_start();
    started_ = Clock::now();
    return *credits_;
  }

  std::optional<TerminalSession> credits_;
  std::string modes_before_;
  Clock::time_point started_;
};

// Labels: slow
TEST_F(CreditsE2eTest, ThePictureWaitsForOneKeyWithoutCpuAndGivesTheTerminalBack) {
  TerminalSession& credits = start(30, /*real_clock=*/true);
  Terminal terminal(30, 80);
  ASSERT_TRUE(shows_prompt(credits, terminal)) << terminal.text(24);
  const long fade_in_ms = ms_since(started_);
  EXPECT_GE(fade_in_ms, 950) << "the fade-in takes about a second";
  EXPECT_NE(credits.modes(), modes_before_) << "keys are read in raw mode";

  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double cpu_before = cpu_ms(credits.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const double waiting_cpu_ms = cpu_ms(credits.pid()) - cpu_before;
  std::printf("CPU used in 1 s of the key wait: %.0f ms; fade-in and ramp took %ld ms\n",
              waiting_cpu_ms, fade_in_ms);
  EXPECT_LE(waiting_cpu_ms, 20);

  terminal.catch_up(credits.output());
  EXPECT_TRUE(terminal.alternate_screen());
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.text(1, 1, 8), "       " + kBlock);
  EXPECT_EQ(terminal.text(11, 75, 75), kBlock);
  for (int row = 1; row <= 11; ++row) {
    EXPECT_EQ(terminal.text(row, 1, 7), "       ") << row;
    EXPECT_EQ(terminal.text(row, 76), std::string(5, ' ')) << row;
  }
  EXPECT_TRUE(terminal.foreground_is(1, 8, 251, 0, 0)) << "the banner in red 62 of 63";
  EXPECT_EQ(terminal.text(12), std::string(80, ' '));
  const std::string line = std::string("-=[ ") + build::kBbsPhoneGroup1 + " - " +
                           build::kBbsPhoneGroup2 + " - " + build::kBbsPhoneGroup3 + " ]=-";
  EXPECT_EQ(terminal.text(13), std::string(27, ' ') + line + std::string(53 - line.size(), ' '));
  EXPECT_TRUE(terminal.foreground_is(13, 28, 0, 0, 247)) << "the credit line in blue 61";
  EXPECT_TRUE(terminal.foreground_is(13, 32, 0, 0, 247));
  EXPECT_EQ(terminal.text(24, 33, 45), "Press any Key");
  EXPECT_EQ(terminal.text(24, 1, 32), std::string(32, ' '));
  EXPECT_TRUE(terminal.foreground_is(24, 33, 251, 0, 0));

  const Clock::time_point key_typed = Clock::now();
  credits.type("x");
  EXPECT_EQ(credits.wait_exit(), 0);
  const long fade_out_ms = ms_since(key_typed);
  std::printf("the fade-out took %ld ms\n", fade_out_ms);
  EXPECT_GE(fade_out_ms, 950);
  EXPECT_LE(fade_out_ms, 3000);
  EXPECT_EQ(credits.modes(), modes_before_);

  terminal.catch_up(credits.output());
  expect_text_screen_untouched(terminal, 30);
  terminal.catch_up(credits.output() + std::string(81, 'y'));
  EXPECT_EQ(terminal.text(2, 1, 1), "y") << "auto-wrap is back on";
}

TEST_F(CreditsE2eTest, ASignalFromAnotherProcessGivesTheTerminalBack) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TerminalSession& credits = start(30);
    ASSERT_TRUE(credits.wait_for("\x1b[?1049h")) << credits.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(real_ms(300)));  // inside the fade-in
    kill(credits.pid(), signal_number);
    EXPECT_EQ(credits.wait_exit(), 0);
    EXPECT_EQ(credits.modes(), modes_before_);
    Terminal terminal(30, 80);
    terminal.catch_up(credits.output());
    expect_text_screen_untouched(terminal, 30);
  }
}

TEST_F(CreditsE2eTest, AWindowTooSmallIsClearedAndThePictureComesBackWholeOnceLargeEnough) {
  struct Case {
    const char* name;
    int grown_after_ms;  // from the start
  };
  for (const Case& c : {Case{"during the fade-in", 700}, Case{"in the key wait", 2300}}) {
    SCOPED_TRACE(c.name);
    TerminalSession& credits = start(30);
    ASSERT_TRUE(credits.wait_for("\x1b[?1049h")) << credits.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(real_ms(300)));  // the fade-in has begun
    const std::size_t shrunk = credits.output().size();
    credits.resize(29, 80);
    credits.wait_for("\x01\x02", real_ms(200));  // a step under way when the window shrank ends
    const std::size_t held = credits.output().size();
    const std::string at_shrink = credits.output().substr(shrunk);
    EXPECT_TRUE(at_shrink.ends_with("\x1b[0m\x1b[2J\x1b[H")) << "cleared, nothing after";
    EXPECT_EQ(at_shrink.find("\x1b[?1049h"), std::string::npos) << "on the alternate screen";
    credits.wait_for("\x01\x02",
                     std::max(0, real_ms(c.grown_after_ms) - static_cast<int>(ms_since(started_))));
    EXPECT_EQ(credits.output().size(), held) << "written to a window too small";

    credits.resize(30, 80);
    // What was written from here on shows the whole picture by itself on the alternate screen
    // (which it must not enter a second time): the window may have shifted or dropped anything
    // shown before.
    Terminal repainted(30, 80);
    repainted.feed("\x1b[?1049h");
    const auto repainted_shows_prompt = [&] {
      for (int tries = 0; tries < 250; ++tries) {
        repainted.catch_up(credits.output().substr(held));
        if (repainted.text(24, 33, 45) == "Press any Key" &&
            repainted.foreground_is(13, 38, 0, 0, 247)) {
          return true;
        }
        credits.wait_for("\x01\x02", 20);
      }
      return false;
    };
    ASSERT_TRUE(repainted_shows_prompt()) << repainted.text(24);
    EXPECT_FALSE(repainted.cursor_visible());
    EXPECT_EQ(repainted.text(1, 1, 8), "       " + kBlock);
    EXPECT_TRUE(repainted.foreground_is(1, 8, 251, 0, 0)) << "the banner in red 62 of 63";
    EXPECT_TRUE(repainted.foreground_is(24, 33, 251, 0, 0));
    EXPECT_EQ(repainted.text(11, 75, 75), kBlock);
    for (int row = 1; row <= 11; ++row) {
      EXPECT_EQ(repainted.text(row, 1, 7), "       ") << row;
      EXPECT_EQ(repainted.text(row, 76), std::string(5, ' ')) << row;
    }

    credits.type("x");
    EXPECT_EQ(credits.wait_exit(), 0);
    EXPECT_EQ(credits.modes(), modes_before_);
    Terminal terminal(30, 80);
    terminal.catch_up(credits.output());
    expect_text_screen_untouched(terminal, 30);
  }
}

TEST_F(CreditsE2eTest, ATerminalOfFewerThan30RowsGetsOnlyTheHandlersLine) {
  TerminalSession& credits = start(24);
  EXPECT_EQ(credits.wait_exit(), 0);
  EXPECT_EQ(credits.output(), std::string(kMainHandlerLine) + "\r\n");
  EXPECT_EQ(credits.modes(), modes_before_);
}

}  // namespace
}  // namespace murmlix::test
