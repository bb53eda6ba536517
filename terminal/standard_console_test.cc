#include "terminal/standard_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/graphics_screen.h"
#include "testing/fake_terminal.h"
#include "testing/raised_code.h"
#include "testing/vterm_terminal.h"
#include "testing/xterm_capabilities.h"

namespace murmlix {
namespace {

using test::FakeTerminal;

// Row `row` of what the bytes show on a fresh 30 x 80 terminal, trailing blanks dropped.
std::string shown_row(std::string_view bytes, int row) {
  test::VtermTerminal emulator(30, 80);
  emulator.feed(bytes);
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    const char32_t shown = emulator.character(row, column);
    text += shown == 0 ? ' ' : static_cast<char>(shown);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The bytes written between two key reads of the fake.
std::string written_between(const FakeTerminal& terminal, std::size_t from, std::size_t to) {
  return terminal.shown_at_key_reads[to].substr(terminal.shown_at_key_reads[from].size());
}

void draw_text(Console& console, int row, std::string_view text) {
  console.locate(row, 1);
  console.item(text);
}

TEST(StandardConsoleTest, IsAStreamOfLinesThatAsksTheTerminalNothing) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    FakeTerminal fake;
    fake.is_terminal = terminal;
    {
      StandardConsole standard(fake);
      print_line(standard.model(), "Rumor one");
      standard.flush();
      EXPECT_EQ(fake.screen.take(), "Rumor one\n");
      standard.model().item("two");
    }
    EXPECT_EQ(fake.screen.take(), "two");  // the end shows the rest
    EXPECT_EQ(fake.capability_reads, 0);
    EXPECT_EQ(fake.charset_reads, 0);
    EXPECT_FALSE(fake.keys_held);
  }
}

TEST(StandardConsoleTest, AFullScreenOnAPipeStaysAStream) {
  FakeTerminal fake;
  fake.is_terminal = false;
  StandardConsole standard(fake);
  standard.begin_full_screen();
  draw_text(standard.model(), 3, "Hello");
  standard.flush();
  EXPECT_EQ(fake.screen.take(), "Hello");  // a stream has no rows to move to
  EXPECT_EQ(fake.capability_reads, 0);
  EXPECT_EQ(test::raised_code([&] { standard.begin_graphics(); }), ErrorCode::kIllegalFunctionCall);
}

TEST(StandardConsoleTest, AScreenTheTerminalCannotShowIsRefusedBeforeAnythingIsDrawn) {
  const struct {
    const char* name;
    bool graphics;
    std::optional<Terminal::Size> size;
    bool cursor_addressing;
    int colours;
    bool refused;
  } cases[] = {
      {"text 25 x 80", false, Terminal::Size{25, 80}, true, 8, false},
      {"text of unknown size", false, std::nullopt, true, 8, false},
      {"text 24 rows", false, Terminal::Size{24, 80}, true, 8, true},
      {"text 79 columns", false, Terminal::Size{25, 79}, true, 8, true},
      {"text without cursor addressing", false, Terminal::Size{25, 80}, false, 8, true},
      {"picture 30 x 80", true, Terminal::Size{30, 80}, true, 8, false},
      {"picture 29 rows", true, Terminal::Size{29, 80}, true, 8, true},
      {"picture 79 columns", true, Terminal::Size{30, 79}, true, 8, true},
      {"picture of unknown size", true, std::nullopt, true, 8, false},
      {"picture in 2 colours", true, Terminal::Size{30, 80}, true, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal fake;
    fake.size = c.size;
    fake.terminal_capabilities.cursor_addressing = c.cursor_addressing;
    fake.terminal_capabilities.colours = c.colours;
    StandardConsole standard(fake);
    print_line(standard.model(), "before");
    const std::optional<ErrorCode> raised = test::raised_code([&] {
      if (c.graphics) {
        standard.begin_graphics();
      } else {
        standard.begin_full_screen();
      }
    });
    EXPECT_EQ(raised, c.refused ? std::optional(ErrorCode::kIllegalFunctionCall) : std::nullopt);
    EXPECT_EQ(fake.keys_held, !c.refused);
    if (c.refused) {
      EXPECT_EQ(fake.screen.take(), "");  // not even the lines printed before
      EXPECT_EQ(fake.text_leave + fake.graphics_leave, "");
    } else {
      EXPECT_EQ(fake.screen.take().substr(0, 7), "before\n");
      EXPECT_NE((c.graphics ? fake.graphics_leave : fake.text_leave), "");
    }
  }
}

TEST(StandardConsoleTest, TheScreenIsShownBeforeEveryKeyReadAndTheEndGivesTheTerminalBack) {
  FakeTerminal fake;
  fake.type("a");
  {
    StandardConsole standard(fake);
    standard.begin_full_screen();
    EXPECT_EQ(fake.capability_reads, 1);
    draw_text(standard.model(), 2, "Hello");
    EXPECT_EQ(standard.keyboard().wait(), "a");
    draw_text(standard.model(), 3, "World");
    EXPECT_EQ(standard.keyboard().poll(), "");
    ASSERT_EQ(fake.shown_at_key_reads.size(), 2u);
    EXPECT_EQ(shown_row(fake.shown_at_key_reads[0], 2), "Hello");
    EXPECT_EQ(shown_row(fake.shown_at_key_reads[0], 3), "");
    EXPECT_EQ(shown_row(fake.shown_at_key_reads[1], 3), "World");
    EXPECT_NE(fake.text_leave, "");
    standard.begin_full_screen();  // a second begin keeps what is drawn
  }
  EXPECT_EQ(fake.capability_reads, 1);
  EXPECT_EQ(fake.text_leave, "");  // nothing left for a signal to undo
  EXPECT_FALSE(fake.given_back);
  EXPECT_EQ(shown_row(fake.screen.peek(), 2), "Hello");
}

// Cleared, so that the terminal has nothing of the old screen to wrap anew into the small window.
TEST(StandardConsoleTest, AWindowTooSmallIsClearedOnceUntilItFitsThenGetsTheWholeScreen) {
  FakeTerminal fake;
  fake.request([](FakeTerminal& terminal) { terminal.size = Terminal::Size{20, 80}; });
  fake.request([](FakeTerminal& terminal) { terminal.size = Terminal::Size{25, 80}; });
  StandardConsole standard(fake);
  standard.begin_full_screen();
  draw_text(standard.model(), 2, "Hello");
  EXPECT_EQ(standard.keyboard().poll(), "");  // shown; then the window shrinks
  draw_text(standard.model(), 3, "World");
  EXPECT_EQ(standard.keyboard().poll(), "");  // nothing shown; then the window grows
  EXPECT_EQ(standard.keyboard().poll(), "");
  ASSERT_EQ(fake.shown_at_key_reads.size(), 3u);
  EXPECT_EQ(written_between(fake, 0, 1), "\x1b[0m\x1b[2J\x1b[H");
  // What comes once it fits again draws everything, over whatever the terminal shows.
  const std::string repaint = written_between(fake, 1, 2);
  EXPECT_EQ(shown_row(repaint, 2), "Hello");
  EXPECT_EQ(shown_row(repaint, 3), "World");
}

// The window grew back after the last key, just before the end: the end is drawn, not held.
TEST(StandardConsoleTest, AWindowThatFitsAgainJustBeforeTheEndGetsTheEndDrawn) {
  FakeTerminal fake;
  fake.request([](FakeTerminal& terminal) { terminal.size = Terminal::Size{20, 80}; });
  {
    StandardConsole standard(fake);
    standard.begin_full_screen();
    draw_text(standard.model(), 2, "Hello");
    standard.keyboard().poll();  // shown; then the window shrinks
    standard.flush();            // held
    fake.screen.take();
    fake.size = Terminal::Size{25, 80};
    fake.request_now();
  }
  EXPECT_FALSE(fake.given_back);
  EXPECT_EQ(shown_row(fake.screen.take(), 2), "Hello");  // repainted whole, then ended
}

TEST(StandardConsoleTest, ATerminalOfAnotherProcessGroupGetsNothingAndIsGivenBackByTheHandler) {
  FakeTerminal fake;
  fake.request([](FakeTerminal& terminal) { terminal.foreground = false; });
  std::string leave;
  {
    StandardConsole standard(fake);
    standard.begin_full_screen();
    leave = fake.text_leave;
    draw_text(standard.model(), 2, "Hello");
    standard.keyboard().poll();
    fake.screen.take();
    draw_text(standard.model(), 3, "World");
    standard.flush();
    EXPECT_EQ(fake.screen.take(), "");
  }
  EXPECT_TRUE(fake.given_back);
  EXPECT_EQ(fake.screen.take(), leave);  // the handler's sequence, nothing drawn by the end
}

// A wait for a key has no show to come: the console repaints the picture itself.
TEST(StandardConsoleTest, APictureAwaitingAKeyIsDrawnWholeAfterAStopOrAWindowChange) {
  FakeTerminal fake;
  fake.size = Terminal::Size{30, 80};
  fake.terminal_capabilities = test::xterm_capabilities();
  const std::string& enter = fake.terminal_capabilities.enter_alternate;
  fake.stop_and_resume();
  fake.request();
  fake.type("q");
  StandardConsole standard(fake);
  standard.begin_graphics();
  GraphicsScreen picture;
  picture.switch_mode();
  picture.locate(2, 1);
  picture.item("Credits");
  standard.show(picture);
  EXPECT_EQ(standard.keyboard().wait(), "q");
  ASSERT_EQ(fake.shown_at_key_reads.size(), 3u);
  EXPECT_NE(fake.shown_at_key_reads[0].find(enter), std::string::npos);
  const std::string after_stop = written_between(fake, 0, 1);
  const std::string after_resize = written_between(fake, 1, 2);
  // The stop gave the terminal back (its leave sequence): the alternate screen is entered again.
  EXPECT_EQ(after_stop.substr(0, fake.graphics_leave.size()), fake.graphics_leave);
  EXPECT_NE(after_stop.find(enter, fake.graphics_leave.size()), std::string::npos);
  EXPECT_EQ(after_resize.find(enter), std::string::npos);
  EXPECT_EQ(shown_row(after_stop.substr(fake.graphics_leave.size()), 2), "Credits");
  EXPECT_EQ(shown_row(after_resize, 2), "Credits");
}

}  // namespace
}  // namespace murmlix
