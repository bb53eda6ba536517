/*
 * Drives edit_line with scripted keys against a console model and checks both the state it leaves
 * and the cells it painted. A script followed by Enter lets the loop return, with the cursor block
 * gone; without Enter the fake keyboard throws at the next wait, which freezes the screen with the
 * block still drawn. Console, keyboard and state live in the fixture, so a table of cases must
 * reset console and state between scripts.
 */
#include "murmlix/editor/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testing/console_cells.h"
#include "testing/fake_keyboard.h"

namespace murmlix {
namespace {

using namespace std::string_literals;
using test::colour_at;
using test::first_column_not_in;
using test::shown;
using test::ShownColour;

constexpr ShownColour kStartEcho{7, 8};
constexpr ShownColour kCursorColour{31, 0};
constexpr ShownColour kLineStart{15, 0};

// One key after k75 replaces its last character, which leaves k74 and that key.
const std::string k74(74, 'a');
const std::string k75(75, 'a');

// Columns 4 to 79 of a rumor row after Enter: the visible characters, the field's blanks and
// its "]", which the blank of Enter replaces when the line is full.
std::string rumor_field(const std::string& visible) {
  // The subtraction is unsigned, so visible may hold at most 75 characters. "abc" gives 3
  // characters, 72 blanks and the bracket: 76 cells, columns 4 to 79.
  std::string field = visible + std::string(75 - visible.size(), ' ');
  return field + (visible.size() == 75 ? " " : "]");
}

class LineEditorTest : public ::testing::Test {
 protected:
  // The editor on the rumor field, with the script followed by Enter.
  void edit(std::string_view script) {
    test::queue_keys(keyboard, script);
    keyboard.keys.emplace_back("\r");
    edit_line(console, keyboard, state);
    // A key left over means the loop returned before the closing Enter, for instance because the
    // script held an Enter of its own.
    EXPECT_TRUE(keyboard.keys.empty()) << "Enter must end the editing";
  }
  // The editor as it waits for the key after the script.
  void edit_until_waiting(std::string_view script) {
    test::queue_keys(keyboard, script);
    // The wait comes after draw_cursor, so at the throw the block is on screen and the console is
    // back in the echo colour.
    EXPECT_THROW(edit_line(console, keyboard, state), InputEnded);
  }
  ShownColour console_colour() const { return {console.foreground(), console.background()}; }

  Console console;
  test::FakeKeyboard keyboard;
  EditorState state;
};

struct LineCase {
  std::string name;
  std::string script;  // Enter follows
  std::string line_text;
  int text_column;
  // 75 plus the bytes of the sequences still in the text, so colours use up none of the visible
  // room.
  int line_limit;
  int echo_foreground;
  std::string field;  // row 4, columns 4 to 79
};

TEST_F(LineEditorTest, KeysGiveTheLineTextColumnLimitColourAndField) {
  const std::string yellow_bright = "\x1b[0;1;33m";
  // Echo numbers add up as base, 8 for bright and 16 for blinking: "\v7yy" gives 1 + 8 + 16 = 25.
  // Its 11-byte sequence after yellow's 9 bytes lifts the limit to 75 + 9 + 11 = 95, while the
  // text column stays at 3.
  const LineCase kCases[] = {
      {"letters", "abc", "abc", 6, 75, 7, rumor_field("abc")},
      {"Backspace on an empty line", "\b", "", 3, 75, 7, rumor_field("")},
      {"more Backspaces than letters", "ab\b\b\bx", "x", 4, 75, 7, rumor_field("x")},
      {"arrow and function keys", "a\0Hb\0;"s, "ab", 5, 75, 7, rumor_field("ab")},
      {"76 characters overwrite the 75th", k74 + "bc", k74 + "c", 78, 75, 7,
       rumor_field(k74 + "c")},
      {"Tab, Escape and Ctrl-C are typed characters", "\t\x1b\x03", "\t\x1b\x03", 6, 75, 7,
       rumor_field("\t\x1b\x03")},
      {"a colour between two letters", "a\v2ynb", "a" + yellow_bright + "b", 5, 84, 14,
       rumor_field("ab")},
      {"Backspace takes a trailing sequence out whole", "a\v2yn\b", "a", 4, 75, 7,
       rumor_field("a")},
      {"and the next Backspace the letter", "a\v2yn\b\b", "", 3, 75, 7, rumor_field("")},
      {"Backspace after a sequence chosen before any letter", "\v5nn\b", "", 3, 75, 7,
       rumor_field("")},
      {"Backspace takes the later of two sequences", "a\v2yn\v7yy\b", "a" + yellow_bright, 4, 84,
       14, rumor_field("a")},
      {"two dialogues side by side", "\v2yn\v7yy", yellow_bright + "\x1b[0;1;5;34m", 3, 95, 25,
       rumor_field("")},
      {"a dialogue on a full line", k75 + "\v1nn", k75 + "\x1b[0;1m", 78, 81, 7, rumor_field(k75)},
      {"overtyping a full line after a sequence keeps it whole", k75 + "\v4nnz",
       k74 + "\x1b[0;36mz", 78, 82, 3, rumor_field(k74 + "z")},
      {"then Backspace the letter and the sequence", k75 + "\v4nnz\b\b", k74, 77, 75, 7,
       k74 + "  "},  // the cursor block of the full line had covered the "]"
      {"overtyping after two sequences keeps both", k75 + "\v4nn\v6nnz",
       k74 + "\x1b[0;36m\x1b[0;32mz", 78, 89, 2, rumor_field(k74 + "z")},
      {"no digit at the first dialogue inserts nothing", "\vxyya", "a", 4, 75, 7, rumor_field("a")},
      {"an extended key as the digit reuses the last colour", "\v3yy\v\0Hyna"s,
       "\x1b[0;1;5;35m\x1b[0;1;35ma", 4, 95, 13, rumor_field("a")},
  };
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // What an earlier script typed or painted would otherwise show up in this case. The keyboard
    // needs no reset, because edit uses up its keys.
    state = EditorState();
    console = Console();
    edit(c.script);
    EXPECT_EQ(state.line_text, c.line_text);
    EXPECT_EQ(state.text_column, c.text_column);
    EXPECT_EQ(state.line_limit, c.line_limit);
    EXPECT_EQ(state.echo_foreground, c.echo_foreground);
    EXPECT_EQ(state.echo_background, 8);
    EXPECT_EQ(shown(console, 4, 4, 79), c.field);
    EXPECT_EQ(state.line_number, 1);
  }
}

TEST_F(LineEditorTest, FieldAndTypedCharactersShowInTheEchoColourOfTheirTime) {
  edit_until_waiting("a\v2ynb");
  EXPECT_EQ(colour_at(console, 4, 4), kStartEcho);
  EXPECT_EQ(colour_at(console, 4, 5), (ShownColour{14, 8}));
  // Starts at 7 because the block stands in column 6 with colours of its own.
  EXPECT_EQ(first_column_not_in(console, kStartEcho, 4, 7, 79), 0)
      << "the field was drawn before the colour changed";
  EXPECT_EQ(shown(console, 4, 6, 6), "\xDB");
  EXPECT_EQ(colour_at(console, 4, 6), kCursorColour);
  EXPECT_EQ(console_colour(), (ShownColour{14, 8})) << "ready to echo the next key";
  EXPECT_EQ(shown(console, 9), std::string(80, ' ')) << "the dialogue leaves row 9 blank";
}

TEST_F(LineEditorTest, CursorBlockOfAFullLineCoversTheBracket) {
  // 75 characters end in column 3 + 75 = 78, so the block lands on 79, where start_line put the
  // bracket.
  edit_until_waiting(k75);
  EXPECT_EQ(shown(console, 4, 78, 79), "a\xDB");
  EXPECT_EQ(colour_at(console, 4, 79), kCursorColour);
  EXPECT_EQ(state.text_column, 78);
}

TEST_F(LineEditorTest, BackspaceOnASequenceRedrawsOnlyTheCursor) {
  // Bright red sets the echo to 12. Taking its sequence back touches no cell and restores 7, which
  // draw_cursor then hands to the console.
  edit_until_waiting("ab\v5yn\b");
  EXPECT_EQ(shown(console, 4, 4, 7), "ab\xDB ");
  EXPECT_EQ(colour_at(console, 4, 5), kStartEcho);
  EXPECT_EQ(console_colour(), kStartEcho);
}

TEST_F(LineEditorTest, ControlCharactersEchoAsGlyphsWithoutMovingTheCursor) {
  edit_until_waiting("\t\x1b[2J");
  // Five characters fill columns 4 to 8 and the block takes 9, which moves the console on to 10.
  // Sent as terminal text, the same bytes would tab and clear the screen.
  EXPECT_EQ(shown(console, 4, 3, 10), std::string(" \t\x1b[2J\xDB ", 8));
  EXPECT_EQ(console.row(), 4);
  EXPECT_EQ(console.column(), 10);
}

struct LinesCase {
  std::string name;
  std::string script;
  int line_number;
  std::string finished_line_1;
  std::string finished_line_2;
  std::string line_text;
  std::string message;  // row 10, columns 1 to 24
};

TEST_F(LineEditorTest, CtrlNPadsTheLineToEightyColumnsAndStartsTheNext) {
  const std::string blanks(80, ' ');
  // Padding counts visible columns, not bytes: 19 bytes with 9 of them in a sequence get 9 - 19 +
  // 80 = 70 blanks, 89 bytes in all. Some scripts are split after \x0e because a hex escape would
  // swallow a following b, c or d as another digit.
  const LinesCase kCases[] = {
      {"two letters",
       "ab\x0e"
       "cd",
       2, "ab" + blanks.substr(2), "", "cd", "Currently on Line #2    "},
      {"ten letters and a 9-byte sequence: 89 bytes", "abcde\v2ynfghij\x0e", 2,
       "abcde\x1b[0;1;33mfghij" + blanks.substr(10), "", "", "Currently on Line #2    "},
      {"an empty line", "\x0e", 2, blanks, "", "", "Currently on Line #2    "},
      {"a colour alone: the sequence and 80 blanks", "\v6nn\x0e", 2, "\x1b[0;32m" + blanks, "", "",
       "Currently on Line #2    "},
      // A sequence taken back counts no more: the blanks make 80 columns of what stays.
      {"a colour taken back, then a letter", "ab\v2yn\bc\x0e", 2, "abc" + blanks.substr(3), "", "",
       "Currently on Line #2    "},
      {"the later of two colours taken back, then a letter", "a\v2yn\v7yy\bb\x0e", 2,
       "a\x1b[0;1;33mb" + blanks.substr(2), "", "", "Currently on Line #2    "},
      {"line 3",
       "a\x0e"
       "b\x0e",
       3, "a" + blanks.substr(1), "b" + blanks.substr(1), "", "Currently on Line #3    "},
      {"a third Ctrl-N keeps line 3 open",
       "a\x0e"
       "b\x0e"
       "c\x0e"
       "d",
       3, "a" + blanks.substr(1), "b" + blanks.substr(1), "cd", "No more lines available!"},
  };
  for (const LinesCase& c : kCases) {
    SCOPED_TRACE(c.name);
    state = EditorState();
    console = Console();
    edit(c.script);
    EXPECT_EQ(state.line_number, c.line_number);
    EXPECT_EQ(state.finished_line_1, c.finished_line_1);
    EXPECT_EQ(state.finished_line_2, c.finished_line_2);
    EXPECT_EQ(state.line_text, c.line_text) << "the last line is never padded";
    EXPECT_EQ(state.line_sequences, "");
    EXPECT_EQ(shown(console, 10, 1, 24), c.message);
  }
}

TEST_F(LineEditorTest, CtrlNRedrawsRowFourForTheNextLine) {
  console.locate(5, 1);
  // Text for the blanking to run into: its 84 cells are the 80 of row 4 and the first 4 of row 5,
  // so "row " goes and "five" stays.
  console.item("row five");
  edit_until_waiting("\v6nnabc\x0e");
  EXPECT_EQ(shown(console, 4), "  [\xDB" + std::string(74, ' ') + "] ");
  EXPECT_EQ(first_column_not_in(console, kLineStart, 4, 1, 3), 0);
  EXPECT_EQ(first_column_not_in(console, ShownColour{2, 8}, 4, 5, 79), 0)
      << "the new field is drawn in the colour still in force";
  EXPECT_EQ(shown(console, 5, 1, 8), "    five");
  EXPECT_EQ(first_column_not_in(console, kLineStart, 5, 1, 4), 0);
  // next_line writes the message before it switches to 15 on 0 for the blanking.
  EXPECT_EQ(colour_at(console, 10, 1), (ShownColour{2, 8}))
      << "the line message in the echo colour";
  EXPECT_EQ(state.text_column, 3);
  // The 7 bytes that green had added to the limit went with the old line.
  EXPECT_EQ(state.line_limit, 75);
}

// A short field away from the rumor row: its cells are columns 39 to 41 and its bracket stands at
// 42.
class NumberFieldTest : public LineEditorTest {
 protected:
  void SetUp() override {
    state.row = 7;
    state.start_column = 38;
    state.line_limit = 3;
    state.text_column = 38;
  }
};

TEST_F(NumberFieldTest, HoldsThreeCharactersBetweenColumns39And42) {
  edit_until_waiting("");
  EXPECT_EQ(shown(console, 7, 38, 43), " \xDB  ] ");
  // Edits the same state again; start_line empties the line first. The fourth digit finds the text
  // at its limit of 3 and takes the place of the "3".
  edit("1234");
  EXPECT_EQ(state.line_text, "124");
  EXPECT_EQ(state.text_column, 41);
  EXPECT_EQ(shown(console, 7, 39, 42), "124 ");
}

TEST_F(NumberFieldTest, CtrlNMovesTheTypingToRowFour) {
  // next_line moves to the rumor field whatever field was being edited and erases nothing on row
  // 7, so the cursor block stays behind after "12".
  edit(
      "12\x0e"
      "5");
  EXPECT_EQ(state.row, 4);
  EXPECT_EQ(state.start_column, 3);
  EXPECT_EQ(state.line_limit, 75);
  EXPECT_EQ(state.line_text, "5");
  EXPECT_EQ(state.finished_line_1, "12" + std::string(78, ' '));
  EXPECT_EQ(shown(console, 7, 39, 42), "12\xDB]") << "the number field stays as it was";
  EXPECT_EQ(shown(console, 4, 3, 5), "[5 ");
}

}  // namespace
}  // namespace murmlix
