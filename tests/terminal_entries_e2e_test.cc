// The full-screen options on the terminals boards and sysops name in TERM (or do not name):
// each gets the screen drawn with what its terminfo entry says it has, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "testing/sgr_parameters.h"
#include "testing/vterm_terminal.h"
#include "tests/emulated_screen.h"
#include "tests/fast_clock.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

const std::string kHandler = std::string(kMainHandlerLine) + "\r\n";
const std::string kCursorBlock = "\u2588";
const std::string kNeverWritten = "\x01\x02";

bool sends(const std::string& output, std::string_view bytes) {
  return output.find(bytes) != std::string::npos;
}

// The environment of a terminal: TERM (unset when empty) and COLORTERM.
std::vector<std::string> terminal_named(const std::string& term, bool true_colour = false) {
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "TZ=UTC"};
  environment.push_back(term.empty() ? "TERM" : "TERM=" + term);
  environment.push_back(true_colour ? "COLORTERM=truecolor" : "COLORTERM");
  return environment;
}

struct Entry {
  std::string term;  // empty: TERM unset
  bool true_colour;
  // What the entry has, as the checks of the bytes need it.
  bool bright_colours;  // 16 colours or more: SGR 90-97
  bool colours;
  bool civis;
  bool alternate_screen;
};

const Entry kEntries[] = {
    {"xterm-256color", true, true, true, true, true},
    {"xterm-256color", false, true, true, true, true},
    {"linux", false, false, true, true, false},
    {"screen", false, false, true, true, true},
    {"ansi", false, false, true, false, false},
    {"pcansi", false, false, true, false, false},
    {"vt100", false, false, false, false, false},
    {"ansi-bbs", false, false, true, false, false},  // no entry of that name
    {"", false, false, true, false, false},          // TERM unset
};

std::string name_of(const Entry& entry) {
  return (entry.term.empty() ? std::string("TERM unset") : entry.term) +
         (entry.true_colour ? " with COLORTERM" : "");
}

// Follows the credits' output until the picture shows its prompt.
bool shows_prompt(TerminalSession& credits) {
  VtermTerminal terminal(30, 80);
  std::size_t seen = 0;
  for (int tries = 0; tries < 500; ++tries) {
    terminal.feed(std::string_view(credits.output()).substr(seen));
    seen = credits.output().size();
    std::string prompt;
    for (int column = 33; column <= 45; ++column) {
      const char32_t shown = terminal.character(24, column);
      prompt += shown == 0 ? ' ' : static_cast<char>(shown);
    }
    if (prompt == "Press any Key") return true;
    credits.wait_for(kNeverWritten, 20);
  }
  return false;
}

// The credits' fades take a fraction of their time there; what they send stays the same.
std::vector<std::string> on_fast_clock(std::vector<std::string> environment) {
  for (const std::string& change : fast_clock()) environment.push_back(change);
  return environment;
}

struct CreditsRun {
  bool prompt = false;
  int exit_status = -1;  // once a key was typed at the prompt
  std::string output;
};

// The credits in a terminal of each environment, all at once, each read by a thread of its own.
std::vector<CreditsRun> credits_at_once(const std::vector<std::vector<std::string>>& environments) {
  // Started before any thread is: a child of a threaded process may find a lock held.
  std::vector<std::unique_ptr<TerminalSession>> sessions;
  for (const std::vector<std::string>& environment : environments) {
    sessions.push_back(std::make_unique<TerminalSession>(
        std::vector<std::string>{MURMLIX_PATH, "K"}, environment, 30, 80));
  }
  std::vector<CreditsRun> runs(sessions.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    threads.emplace_back([&, i] {
      TerminalSession& credits = *sessions[i];
      runs[i].prompt = shows_prompt(credits);
      credits.type("x");
      runs[i].exit_status = credits.wait_exit(10000);
      runs[i].output = credits.output();
    });
  }
  for (std::thread& thread : threads) thread.join();
  return runs;
}

class TerminalEntriesE2eTest : public ScratchDirectory {};

TEST_F(TerminalEntriesE2eTest, TheEditorIsDrawnWithWhatEachTerminalHas) {
  for (const Entry& entry : kEntries) {
    SCOPED_TRACE(name_of(entry));
    write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    TerminalSession editor({MURMLIX_PATH, "A"}, terminal_named(entry.term, entry.true_colour));
    EmulatedScreen screen;
    editor.type(
        "ab\x0b"
        "2ync");
    const auto typed = [&] {
      screen.catch_up(editor.output());
      return screen.text(4, 3, 7) == "[abc" + kCursorBlock;
    };
    for (int tries = 0; tries < 250 && !typed(); ++tries) editor.wait_for(kNeverWritten, 20);
    ASSERT_TRUE(typed()) << screen.text(4);

    EXPECT_EQ(screen.text(1, 1, 17), "Total Rumors:  6 ");
    EXPECT_EQ(screen.text(11, 1, 33), "press CTRL-N to add a new line. [");
    if (entry.colours) {
      EXPECT_EQ(screen.colour(4, 3), (ShownColour{15, 0})) << "the field's [";
      EXPECT_EQ(screen.colour(4, 6), (ShownColour{14, 0})) << "after bright yellow";
      EXPECT_EQ(screen.colour(14, 1), (ShownColour{8, 0})) << "1 - WHITE";
      EXPECT_EQ(screen.colour(3, 1), (ShownColour{1, 0}));
    }
    const std::string& output = editor.output();
    for (const int parameter : sgr_parameters(output)) {
      const bool colour = parameter >= 30 && parameter <= 49;
      const bool bright = parameter >= 90 && parameter <= 107;
      EXPECT_TRUE(parameter == 0 || parameter == 1 || parameter == 5 || colour || bright)
          << "SGR " << parameter;
      EXPECT_FALSE(bright && !entry.bright_colours) << "SGR " << parameter;
      EXPECT_FALSE(colour && !entry.colours) << "SGR " << parameter;
    }
    EXPECT_EQ(sends(output, "\x1b[?25l"), entry.civis);
    EXPECT_FALSE(sends(output, "\x1b[?1049h"));

    editor.type("\ra");
    EXPECT_EQ(editor.wait_exit(), 0);
    EXPECT_EQ(editor.modes(), editor.modes_at_start());
  }
}

// vt52's cup is ESC Y row column, not the ECMA-48 moves the screens write.
TEST_F(TerminalEntriesE2eTest, ATerminalThatCannotPlaceTheCursorGetsTheHandlersLine) {
  for (const char* term : {"dumb", "vt52"}) {
    for (const char* option : {"A", "K"}) {
      SCOPED_TRACE(std::string(term) + " " + option);
      TerminalSession run({MURMLIX_PATH, option}, terminal_named(term), 30, 80);
      EXPECT_EQ(run.wait_exit(), 0);
      EXPECT_EQ(run.output(), kHandler);
    }
  }
}

// A pseudo-terminal nobody gave a size: both screens take it as large enough.
TEST_F(TerminalEntriesE2eTest, ATerminalOfUnsetSizeServesTheEditorAndTheCreditsAlike) {
  TerminalSession credits({MURMLIX_PATH, "K"}, on_fast_clock(terminal_named("xterm-256color")), 0,
                          0);
  EXPECT_TRUE(shows_prompt(credits)) << credits.output().substr(0, 200);
  credits.type("x");
  EXPECT_EQ(credits.wait_exit(10000), 0);
  TerminalSession editor({MURMLIX_PATH, "A"}, terminal_named("xterm-256color"), 0, 0);
  EXPECT_TRUE(editor.wait_for("Rumors:")) << editor.output();
  editor.type("\ra");
  EXPECT_EQ(editor.wait_exit(), 0);
  EXPECT_EQ(editor.output().find(kHandler), std::string::npos);
}

// Entries with initc but no oc: a palette changed there could not be put back, and would colour
// the shell's text after the program. xterm and the Linux console put theirs back with oc.
TEST_F(TerminalEntriesE2eTest, NoPaletteChangeIsLeftAfterTheCredits) {
  const struct {
    const char* term;
    bool own_palette;
  } cases[] = {{"rxvt-unicode", false}, {"rxvt-unicode-256color", false}, {"jfbterm", false},
               {"kon", false},          {"xterm-256color", true},         {"linux", true}};
  std::vector<std::vector<std::string>> environments;
  for (const auto& c : cases) environments.push_back(on_fast_clock(terminal_named(c.term)));
  const std::vector<CreditsRun> runs = credits_at_once(environments);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].term);
    const std::string& output = runs[i].output;
    EXPECT_TRUE(runs[i].prompt) << output.substr(0, 200);
    EXPECT_EQ(runs[i].exit_status, 0);
    // Both initc forms here: OSC 4 (xterm, rxvt-unicode) and OSC P (the Linux console's kind).
    const std::size_t last_set = std::max(output.rfind("\x1b]4;") + 1, output.rfind("\x1b]P") + 1);
    const std::size_t last_reset =
        std::max(output.rfind("\x1b]104\x07") + 1, output.rfind("\x1b]R") + 1);
    EXPECT_EQ(last_set != 0, cases[i].own_palette) << "palette entries set";
    EXPECT_GE(last_reset, last_set) << "the palette put back after the last change";
  }
}

TEST_F(TerminalEntriesE2eTest, TheCreditsUseTheColoursAndScreensEachTerminalHas) {
  std::vector<const Entry*> coloured;
  std::vector<std::vector<std::string>> environments;
  for (const Entry& entry : kEntries) {
    const std::vector<std::string> environment =
        on_fast_clock(terminal_named(entry.term, entry.true_colour));
    if (entry.colours) {
      coloured.push_back(&entry);
      environments.push_back(environment);
      continue;
    }
    SCOPED_TRACE(name_of(entry));
    TerminalSession credits({MURMLIX_PATH, "K"}, environment, 30, 80);
    EXPECT_EQ(credits.wait_exit(), 0);
    EXPECT_EQ(credits.output(), kHandler) << "fewer than 8 colours";
  }
  const std::vector<CreditsRun> runs = credits_at_once(environments);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Entry& entry = *coloured[i];
    SCOPED_TRACE(name_of(entry));
    const std::string& output = runs[i].output;
    ASSERT_TRUE(runs[i].prompt) << output.substr(0, 200);
    EXPECT_EQ(runs[i].exit_status, 0);
    EXPECT_EQ(sends(output, "38;2;"), entry.true_colour);
    EXPECT_EQ(sends(output, "\x1b[?1049h"), entry.alternate_screen);
    const bool own_palette =
        !entry.true_colour && (entry.term == "linux" || entry.term == "xterm-256color");
    const std::string palette_set = entry.term == "linux" ? "\x1b]P" : "\x1b]4;";
    const std::string palette_back = entry.term == "linux" ? "\x1b]R" : "\x1b]104\x07";
    EXPECT_EQ(sends(output, palette_set), own_palette);
    if (own_palette) {
      EXPECT_GT(output.rfind(palette_back), output.rfind(palette_set)) << "put back at the end";
    }
    for (const int parameter : sgr_parameters(output)) {
      EXPECT_FALSE(parameter >= 90 && parameter <= 107 && !entry.bright_colours)
          << "SGR " << parameter;
    }
  }
}

TEST_F(TerminalEntriesE2eTest, TheTerminalsPaletteIsPutBackBySigtermToo) {
  for (const char* term : {"linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TerminalSession credits({MURMLIX_PATH, "K"}, terminal_named(term), 30, 80);
    ASSERT_TRUE(credits.wait_for("\x1b]", 10000));
    kill(credits.pid(), SIGTERM);
    EXPECT_EQ(credits.wait_exit(), 0);
    const std::string back = std::string(term) == "linux" ? "\x1b]R" : "\x1b]104\x07";
    EXPECT_TRUE(sends(credits.output(), back));
    EXPECT_EQ(credits.modes(), credits.modes_at_start());
  }
}

}  // namespace
}  // namespace murmlix::test
