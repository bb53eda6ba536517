// Option A as a sysop at a terminal sees it, read through a terminal emulator, and as a script
// through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"
#include "tests/brisko_report.h"
#include "tests/emulated_screen.h"
#include "tests/process_cpu.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

// The four bytes that close the text of a stored rumor: the tests expect them right after what was
// typed, so "abc" is stored as 7 bytes.
const std::string kReset = "\x1b[0m";
// Three bytes in UTF-8 but one column on the screen, which is why ranges are worked out with
// columns_of and not with size().
const std::string kCursorBlock = "\u2588";
constexpr ShownColour kEcho{7, 0};  // 7 on 8: background 8 shows black
const std::string kQuestion = "Save rumor, Abort, Replace exsisting rumor [S/A/R]";
// TerminalSession reads only inside wait_for; waiting for what is never written reads for a
// while. The renderer never writes control bytes other than its escape sequences.
const std::string kNeverWritten = "\x01\x02";

// The cells a UTF-8 text takes: one per character.
int columns_of(const std::string& text) {
  int columns = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "[" and the cursor block
  // are the bytes 5B E2 96 88: 5B and E2 count, 96 and 88 do not, which makes 2 columns.
  for (const char byte : text) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

// Rows and columns count from 1. Text is compared before colours, and the first difference ends
// the comparison.
bool same_screen(const EmulatedScreen& one, const EmulatedScreen& other) {
  for (int row = 1; row <= EmulatedScreen::kRows; ++row) {
    if (one.text(row) != other.text(row)) return false;
    for (int column = 1; column <= EmulatedScreen::kColumns; ++column) {
      if (one.colour(row, column) != other.colour(row, column)) return false;
    }
  }
  return true;
}

// Fills a text up to a whole 80-column row. It counts bytes, so it suits ASCII only, and a text
// over 80 bytes would wrap the unsigned subtraction and make the string constructor throw.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Runs the editor on a pseudo-terminal and feeds its output to an emulated screen. A test first
// writes the data file if it wants one, calls start_editor, and waits for the editing screen. It
// then types keys and waits for a row to show their effect before it reads texts and colours.
// finish comes last, after the keys that end the run. The accessors dereference the optionals
// unchecked, so start_editor has to come before them.
class EditorE2eTest : public ScratchDirectory {
 protected:
  // A fresh run of option A, and a fresh screen to read it on.
  void start_editor(const std::string& locale = "C.UTF-8") {
    // The screen remembers how much output it has taken in, so a screen kept from an earlier run
    // would skip the start of this one's output.
    screen_.emplace();
    editor_.emplace(std::vector<std::string>{MURMLIX_PATH, "A"},
                    std::vector<std::string>{"LC_ALL=" + locale, "TZ=UTC"});
  }
  TerminalSession& editor() { return *editor_; }
  const EmulatedScreen& screen() const { return *screen_; }

  // Reads what the program writes until the screen passes the check.
  bool screen_shows(const std::function<bool()>& check, int timeout_ms = 5000) {
    // The check runs before the deadline is looked at, so it is tried at least once, and once more
    // on whatever the last read brought in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      screen_->catch_up(editor_->output());
      if (check()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Expected to time out: the call is made for its reading, and its 20 ms bound how long new
      // output can wait for the next check.
      editor_->wait_for(kNeverWritten, 20);
    }
  }
  // Compares just the columns the text covers, whatever stands to their right. "[" and the block
  // from column 3 are compared with columns 3 to 4.
  bool row_shows(int row, const std::string& text, int first = 1) {
    return screen_shows(
        [&] { return screen_->text(row, first, first + columns_of(text) - 1) == text; });
  }
  // The cursor block directly after the bracket means an empty rumor line, ready for typing.
  bool editing_screen_is_up() { return row_shows(4, "[" + kCursorBlock, 3); }
  void finish(int timeout_ms = 5000) {
    // The exit is awaited before the screen catches up, so the closing message is on the screen
    // and later checks can read it without polling.
    EXPECT_EQ(editor_->wait_exit(timeout_ms), 0);
    screen_->catch_up(editor_->output());
  }

 private:
  std::optional<EmulatedScreen> screen_;
  std::optional<TerminalSession> editor_;
};

TEST_F(EditorE2eTest, LayoutWhileEditingAndDroppingTheRumor) {
  // Record 1 holds the count and rumor n lies in record n + 1.
  write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  // CTRL-K takes three more keys: the colour's number and two y/n answers, the first for bright;
  // only "c" after them is text. The literal is split because a hex escape swallows all hex digits
  // that follow: "\x0b2" would be one character.
  editor().type(
      "ab\x0b"
      "2ync");
  ASSERT_TRUE(row_shows(4, "[abc" + kCursorBlock, 3)) << screen().text(4);

  EXPECT_EQ(screen().text(1), padded("Total Rumors:  6 "));
  EXPECT_EQ(screen().colour(1, 1), (ShownColour{7, 0}));
  EXPECT_EQ(screen().text(3), padded("Enter Rumor Data [Maximum length perline: 75]: "));
  EXPECT_EQ(screen().colour(3, 1), (ShownColour{1, 0}));
  // The cells add up to 80: 2 blanks, the bracket, 3 letters, the block, 71 blanks, the bracket
  // and a blank. Between the brackets lie 3 + 1 + 71 = 75, the maximum that row 3 announces.
  EXPECT_EQ(screen().text(4), "  [abc" + kCursorBlock + std::string(71, ' ') + "] ");
  EXPECT_EQ(screen().colour(4, 3), (ShownColour{15, 0}));
  EXPECT_EQ(screen().colour(4, 4), kEcho);
  EXPECT_EQ(screen().colour(4, 6), (ShownColour{14, 0})) << "after bright yellow was chosen";
  // 31 is white 7, plus 8 for bright, plus 16 for blinking.
  EXPECT_EQ(screen().colour(4, 7), (ShownColour{31, 0})) << "the blinking bright white block";
  EXPECT_EQ(screen().colour(4, 79), kEcho);
  EXPECT_EQ(screen().text(9), padded(""));
  const std::pair<std::string, int> kLegend[] = {
      {"press CTRL-N to add a new line. [maximum of 3 lines]", 7},
      {"", 7},
      {"press CTRL-K to choose Kolors.....", 7},
      {"1 - WHITE", 8},
      {"2 - YELLOW", 6},
      {"3 - PURPLE", 5},
      {"4 - CYAN", 3},
      {"5 - RED", 4},
      {"6 - GREEN", 2},
      {"7 - BLUE", 1}};
  for (int row = 11; row <= 20; ++row) {
    // Row 11 is entry 0, so row 14 is entry 3, "1 - WHITE". The colour of an empty row is not
    // checked.
    const auto& [text, foreground] = kLegend[row - 11];
    EXPECT_EQ(screen().text(row), padded(text)) << row;
    if (!text.empty()) {
      EXPECT_EQ(screen().colour(row, 1), (ShownColour{foreground, 0})) << row;
    }
  }

  editor().type("\r");
  ASSERT_TRUE(row_shows(7, kQuestion));
  EXPECT_EQ(screen().colour(7, 1), kEcho);
  EXPECT_EQ(screen().text(4, 7, 7), " ") << "Enter erased the cursor block";
  editor().type("a");
  finish();
  EXPECT_EQ(screen().text(8, 1, 19), "Rumor not SAVED... ");
  EXPECT_EQ(screen().colour(8, 1), kEcho);
  // Compared byte for byte, so an abort may not even rewrite the count, which a save stores with a
  // leading blank.
  EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
}

TEST_F(EditorE2eTest, SaveAppendsTheRumorWithItsColours) {
  // No data file is written first: the editor must start from a count of 0 and create the file
  // when it saves.
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  EXPECT_EQ(screen().text(1, 1, 17), "Total Rumors:  0 ");
  // CTRL-N goes to the second line, then "c" is typed, colour 5 is chosen neither bright nor
  // blinking, and "d" follows in it.
  editor().type(
      "ab\x0e"
      "c\x0b"
      "5nnd\r");
  ASSERT_TRUE(row_shows(7, kQuestion));
  EXPECT_EQ(screen().text(10, 1, 20), "Currently on Line #2");
  EXPECT_EQ(screen().text(4, 3, 7), "[cd  ");
  // Red is 4 in the screen's numbering, but 31 in the escape sequence stored below.
  EXPECT_EQ(screen().colour(4, 5), (ShownColour{4, 0}));
  editor().type("S");
  finish();
  EXPECT_EQ(screen().text(8, 1, 15), "Rumor SAVED... ");
  const std::string data = read_file("MURMLIX.DAT");
  EXPECT_EQ(record_text(data, 1), " 1");
  // The first line is filled to 80 columns, 2 letters and 78 blanks, so that the second starts on
  // a row of its own without a line break.
  EXPECT_EQ(record_text(data, 2), "ab" + std::string(78, ' ') + "c\x1b[0;31md" + kReset);
}

TEST_F(EditorE2eTest, ReplaceWritesTheRecordAfterTheNumberOrNothing) {
  struct Case {
    std::string typed;
    std::string message;
    int record;  // 0: nothing written
  };
  // 2.5 must land in record 4, the one that holds r3: 2.5 + 1 = 3.5, rounded to 4. 7 is beyond the
  // count of 6 and "x" is no number, so both must leave the file's records alone.
  for (const Case& c : {Case{"2.5", "Rumor Replaced...", 4}, Case{"7", "Invalid Rumor", 0},
                        Case{"x", "Invalid Rumor", 0}}) {
    SCOPED_TRACE(c.typed);
    write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    start_editor();
    ASSERT_TRUE(editing_screen_is_up()) << editor().output();
    editor().type("xy\rr");
    ASSERT_TRUE(row_shows(7, "What rumor to replace [enter the #]:  " + kCursorBlock + "  ]"));
    editor().type(c.typed + "\r");
    finish();
    // One column more than the message takes in the blank after it, so a longer text that merely
    // starts the same fails.
    EXPECT_EQ(screen().text(8, 1, static_cast<int>(c.message.size()) + 1), c.message + " ");
    const std::string data = read_file("MURMLIX.DAT");
    // Includes record 1: a replacement must not change the count.
    for (int k = 1; k <= 7; ++k) {
      const std::string old = k == 1 ? "6" : "r" + std::to_string(k - 1);
      EXPECT_EQ(record_text(data, k), k == c.record ? "xy" + kReset : old) << k;
    }
  }
}

TEST_F(EditorE2eTest, TooLongARumorGetsTheMainHandlerLineAndTheCountStays) {
  write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  // A record is 512 bytes, 2 of them before the text, which leaves 510. The keys below make 46 *
  // 11 + 1 = 507 bytes, and the 4 of the reset bring it to 511, one too many.
  std::string keys;
  for (int i = 0; i < 46; ++i)
    keys +=
        "\x0b"
        "7yy";                  // 46 sequences of 11 bytes
  editor().type(keys + "a\r");  // 507 bytes and the reset
  ASSERT_TRUE(row_shows(7, kQuestion));
  editor().type("s");
  finish();
  EXPECT_EQ(screen().text(8), padded(std::string(kMainHandlerLine)));
  EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
}

TEST_F(EditorE2eTest, BriskoIsRefusedWhileTheEditorHoldsTheFile) {
  write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  const Outcome refused = run_brisko({});
  EXPECT_TRUE(is_brisko_report(refused.out, "Permission denied")) << refused.out;
  // The refusal must come before any output file is made.
  EXPECT_FALSE(fs::exists("murmlix.ans"));

  editor().type("\r");  // an empty rumor: the run ends and gives the file back
  finish();
  EXPECT_EQ(screen().text(7), padded("")) << "no question for an empty rumor";
  EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  // The same command now succeeds, which shows that the refusal came from the editor's hold on the
  // file.
  EXPECT_TRUE(run_brisko({}).out.starts_with("Brisko v1.2"));
}

// Labels: slow
TEST_F(EditorE2eTest, WaitingForAKeyUsesNoCpu) {
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  const pid_t pid = editor().pid();
  const double before = cpu_ms(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double used_ms = cpu_ms(pid) - before;
  std::printf("CPU time of the editor waiting 2 s for a key: %.0f ms\n", used_ms);
  // A loop that polled without sleeping would use close to 2000 ms here.
  EXPECT_LT(used_ms, 100);
  editor().type("\r");
  finish();
}

TEST_F(EditorE2eTest, AWindowTooSmallIsClearedWhileKeysGoOnAndIsRepaintedOnceLargeEnough) {
  struct Case {
    const char* name;
    int rows;
    int columns;
    bool too_small;
  };
  // The screen needs 25 rows and 80 columns, so the first two cases are each short by one. A size
  // of 0 by 0 means the terminal does not know it.
  for (const Case& c : {Case{"24 rows", 24, 80, true}, Case{"79 columns", 25, 79, true},
                        Case{"size unset", 0, 0, false}}) {
    SCOPED_TRACE(c.name);
    start_editor();
    ASSERT_TRUE(editing_screen_is_up()) << editor().output();
    editor().type("a");
    ASSERT_TRUE(row_shows(4, "[a" + kCursorBlock, 3));
    // Taken before the resize, so that the comparison below sees only what the editor wrote in
    // answer to it.
    const std::size_t resized = editor().output().size();
    editor().resize(c.rows, c.columns);
    editor().type("b");
    if (c.too_small) {
      // Silence cannot be waited for, so this reads for a fixed 300 ms. The "b" typed meanwhile
      // must produce no output, yet it has to appear once the window grows.
      editor().wait_for(kNeverWritten, 300);
      EXPECT_EQ(editor().output().substr(resized), "\x1b[0m\x1b[2J\x1b[H")
          << "a window too small is cleared once, and gets nothing more";
    } else {
      EXPECT_TRUE(row_shows(4, "[ab" + kCursorBlock, 3)) << "an unknown size is large enough";
    }

    const std::size_t grown = editor().output().size();
    editor().resize(25, 80);
    ASSERT_TRUE(row_shows(4, "[ab" + kCursorBlock, 3));
    // The repaint alone shows the whole screen, whatever the window made of the old one.
    EmulatedScreen repainted;
    // Polled because the row above may already match before the repaint is complete: with the size
    // unset, "[ab" was there before the window grew. The second screen gets only the bytes since
    // then, and must equal the one that saw everything.
    EXPECT_TRUE(screen_shows([&] {
      repainted.catch_up(editor().output().substr(grown));
      return same_screen(repainted, screen());
    })) << repainted.text(1);

    editor().type("\rs");
    finish();
    EXPECT_EQ(record_text(read_file("MURMLIX.DAT"), 2), "ab" + kReset);
    // The next case must start without a file again, so that its rumor goes into record 2.
    fs::remove("MURMLIX.DAT");
  }
}

// What a sysop types on a UTF-8 terminal is stored in code page 437, as callers' terminals read
// it, one byte and one column a character; the editor shows it as typed.
struct TypedCharacter {
  std::string typed;
  std::string stored;  // empty: ignored
};
const TypedCharacter kTypedCharacters[] = {
    {"\u00e9", "\x82"}, {"\u00fc", "\x81"}, {"\u00f1", "\xa4"},
    {"\u00a3", "\x9c"}, {"\u00bd", "\xab"}, {"\u2588", "\xdb"},
    {"\u2591", "\xb0"}, {"\u00df", "\xe1"}, {"\u4e2d", ""},  // a CJK character
    {"\U0001f600", ""},                                      // an emoji
    {"\xff", ""},                                            // no UTF-8 at all
};

TEST_F(EditorE2eTest, CharactersTypedOnAUtf8TerminalAreStoredInCodePage437) {
  // Bars around each character keep the places apart: an ignored one leaves "||", so a wrongly
  // dropped or doubled character shows where it happened.
  std::string typed = "|";
  std::string stored = "|";
  std::string shown = "|";
  for (const TypedCharacter& c : kTypedCharacters) {
    typed += c.typed + "|";
    stored += c.stored + "|";
    shown += (c.stored.empty() ? "" : c.typed) + "|";
  }
  start_editor();
  ASSERT_TRUE(editing_screen_is_up()) << editor().output();
  editor().type(typed);
  EXPECT_TRUE(row_shows(4, "[" + shown + kCursorBlock, 3)) << screen().text(4);
  editor().type("\rs");
  finish();
  EXPECT_EQ(record_text(read_file("MURMLIX.DAT"), 2), stored + kReset);
}

TEST_F(EditorE2eTest, UnderTheCLocaleAndThroughAPipeTypedBytesAreStoredAsTheyCame) {
  std::string typed;
  for (const TypedCharacter& c : kTypedCharacters) typed += c.typed;
  start_editor("C");
  ASSERT_TRUE(row_shows(1, "Total Rumors:")) << editor().output();
  editor().type(typed + "\rs");
  finish();
  EXPECT_EQ(record_text(read_file("MURMLIX.DAT"), 2), typed + kReset);

  fs::remove("MURMLIX.DAT");
  Command command;
  command.argv = {MURMLIX_PATH, "A"};
  command.directory = fs::current_path();
  // The locale is UTF-8 here and the bytes still stay as they came: conversion takes both a UTF-8
  // locale and a terminal.
  command.environment_changes = {"LC_ALL=C.UTF-8"};
  command.input = typed + "\rs";
  EXPECT_EQ(run_command(command).exit_status, 0);
  EXPECT_EQ(record_text(read_file("MURMLIX.DAT"), 2), typed + kReset);
}

// The keys are the whole standard input, so after the last one the editor meets end of input
// instead of waiting for more.
Outcome run_editor_through_a_pipe(const std::string& keys) {
  Command command;
  command.argv = {MURMLIX_PATH, "A"};
  command.directory = fs::current_path();
  command.environment_changes = {"LC_ALL=C"};
  command.input = keys;
  return run_command(command);
}

TEST_F(EditorE2eTest, ScriptThroughAPipeSavesTheRumor) {
  const Outcome outcome = run_editor_through_a_pipe("abc\rs");
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_TRUE(outcome.out.ends_with("Rumor SAVED...")) << outcome.out;
  const std::string data = read_file("MURMLIX.DAT");
  EXPECT_EQ(record_text(data, 1), " 1");
  EXPECT_EQ(record_text(data, 2), "abc" + kReset);
  // The count record's 512 bytes, the 2 before the text, and 3 letters with the 4-byte reset: 521
  // in all. The last record is not filled up to 512.
  EXPECT_EQ(data.size(), 512u + 2 + 7);
}

// A sparse data file's size and the offsets and bytes of its data extents: equal for two states
// of the file when their bytes are, without reading gigabytes of holes.
std::string sparse_contents(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return "unreadable";
  std::string contents = "size " + std::to_string(::lseek(fd, 0, SEEK_END));
  // SEEK_DATA finds the next data at or after the offset and fails once there is none, which ends
  // the loop.
  for (off_t data = 0; (data = ::lseek(fd, data, SEEK_DATA)) >= 0;) {
    // The end of the file counts as a hole, so the last extent has an end too.
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    std::string bytes(static_cast<std::size_t>(hole - data), '\0');
    // Keeps just the bytes that were read; a failed read gives none.
    bytes.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, ::pread(fd, bytes.data(), bytes.size(), data))));
    contents += ", at " + std::to_string(data) + ": " + bytes;
    data = hole;
  }
  ::close(fd);
  return contents;
}

// The text of the record at a byte offset of a file, read without reading what lies before it.
std::string record_at(const std::string& name, std::uint64_t offset) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  char record[512] = {};
  const ssize_t got = ::pread(fd, record, sizeof record, static_cast<off_t>(offset));
  ::close(fd);
  // The buffer begins at the wanted record, so it is record 1 there. The last record of a file may
  // be shorter than 512 bytes, and a failed read gives an empty string.
  return record_text(std::string(record, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), 1);
}

// A save whose rumor would go into the count record or a rumor's, or where the next save writes
// again, is refused through the handler, the file as it was; one from a tiny count, and from the
// last count the 7 digits hold, takes its rumor.
TEST_F(EditorE2eTest, ASaveWhoseRumorWouldBeOverwrittenLeavesTheFileAsItWas) {
  struct Case {
    std::string count;
    std::uint64_t record;  // 0: refused
    std::string stored_count;
  };
  // A save goes to record count + 2. A count of -1 would give record 1, the count's own; 1E-7
  // rounds to record 2; 9999999 gives record 10000001, some 5 GB into the file, which is why the
  // file is read by extents and offsets.
  for (const Case& c :
       {Case{"-1", 0, ""}, Case{" 3.5", 0, ""}, Case{"10000000", 0, ""}, Case{"16777215", 0, ""},
        Case{"1E-7", 2, " 1"}, Case{"9999999", 10000001, " 1E+07"}}) {
    SCOPED_TRACE(c.count);
    write_file("MURMLIX.DAT", data_file_bytes(c.count, {"r1", "r2", "r3"}));
    const std::string before = sparse_contents("MURMLIX.DAT");
    const Outcome outcome = run_editor_through_a_pipe("ab\rs");
    EXPECT_EQ(outcome.exit_status, 0);
    if (c.record != 0) {
      EXPECT_TRUE(outcome.out.ends_with("Rumor SAVED...")) << outcome.out;
      EXPECT_EQ(record_at("MURMLIX.DAT", 0), c.stored_count);
      EXPECT_EQ(record_at("MURMLIX.DAT", (c.record - 1) * 512), "ab" + kReset);
    } else {
      // The handler line directly after the question leaves no room for a saved message between
      // them.
      EXPECT_TRUE(outcome.out.ends_with(std::string(kQuestion) + "\n" +
                                        std::string(kMainHandlerLine) + "\n"))
          << outcome.out;
      EXPECT_EQ(sparse_contents("MURMLIX.DAT"), before);
    }
    fs::remove("MURMLIX.DAT");
  }
}

TEST_F(EditorE2eTest, EndOfTheScriptEndsTheRunWritingNothing) {
  // The input ends in turn while the rumor is edited, at the question, at the prompt for the
  // number, and after a digit without Enter.
  for (const std::string keys : {"ab", "ab\r", "ab\rr", "ab\rr1"}) {
    SCOPED_TRACE(keys);
    write_file("MURMLIX.DAT", data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    const Outcome outcome = run_editor_through_a_pipe(keys);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  }
}

}  // namespace
}  // namespace murmlix::test
