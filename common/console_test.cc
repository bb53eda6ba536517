/*
 * Drives the text console through its public calls and compares the cells, the cursor and the log
 * of reported events with what each step must leave. The fixture attaches a listener that writes
 * reports into one string, so a test can state both what was shown and in what order. Tables of
 * cases share one console, so their loops first put it back into a known state. The cursor column
 * can be 81, a pending wrap after a full row with no new row begun yet, and many tests pin how an
 * operation resolves that state.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/error.h"

namespace murmlix {
namespace {

// Logs what the console reports: glyphs as themselves, a new row as '\n', a clear as '#'.
class RecordingListener : public ConsoleListener {
 public:
  void on_glyph(unsigned char glyph) override { events += static_cast<char>(glyph); }
  void on_new_row() override { events += '\n'; }
  void on_clear() override { events += '#'; }
  std::string events;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { console.set_listener(&listener); }

  std::string row_text(int row) const {
    std::string text;
    for (int column = 1; column <= Console::kColumns; ++column) {
      text += static_cast<char>(console.cell(row, column).glyph);
    }
    return text;
  }

  // Leaves the cursor past the end of the given row, as after a glyph in column 80.
  void fill_row(int row, char glyph = 'x') {
    // The row must be filled from column 1: an item of 80 bytes begun further right would not fit
    // and would start a new row.
    console.locate(row, 1);
    console.item(std::string(Console::kColumns, glyph));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(console.column(), Console::kColumns + 1);
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(console.row(), row);
    EXPECT_EQ(console.column(), column);
  }

  Console console;
  RecordingListener listener;
};

const std::string kBlankRow(Console::kColumns, ' ');

TEST(ConsoleStartTest, StartsBlankAtTheGivenCursorWithRow25TakenAs24) {
  const Console console(25, 10);
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 10);
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
      ASSERT_EQ(console.cell(row, column), (Cell{' ', 7, 0})) << row << "," << column;
    }
  }
}

TEST_F(ConsoleTest, WrapWaitsForTheNextGlyph) {
  fill_row(1);
  EXPECT_EQ(row_text(2), kBlankRow);
  console.item("y");
  EXPECT_EQ(console.cell(2, 1).glyph, 'y');
  expect_cursor(2, 2);
  // The new row is logged between the last x and the y: it is reported when the next glyph needs
  // it, not when the row fills.
  EXPECT_EQ(listener.events, std::string(80, 'x') + "\ny");
}

// A line end must use up the pending wrap rather than add to it; otherwise the cursor would land
// on row 5 instead of row 4.
TEST_F(ConsoleTest, LineEndAfterAFullRowMovesOneRow) {
  fill_row(3);
  console.end_line();
  expect_cursor(4, 1);
  fill_row(3);
  console.item("\r");
  expect_cursor(4, 1);
  fill_row(3);
  console.item("\n");
  expect_cursor(4, 1);
  const std::string row_and_one_new_row = std::string(80, 'x') + "\n";
  EXPECT_EQ(listener.events, row_and_one_new_row + row_and_one_new_row + row_and_one_new_row);
}

TEST_F(ConsoleTest, NewRowFromRow24ScrollsRows1To24AndLeavesRow25) {
  console.colour(3, 1);
  for (int row = 1; row <= Console::kRows; ++row) {
    console.locate(row, 1);
    // Row 1 holds 'B' and row 25 holds 'Z', so after one scroll row 1 must show the 'C' of row 2
    // and row 23 the 'Y' of row 24.
    console.item(std::string(1, static_cast<char>('A' + row)));
  }
  console.locate(24, 5);
  console.end_line();
  expect_cursor(24, 1);
  EXPECT_EQ(console.cell(1, 1).glyph, 'A' + 2);
  EXPECT_EQ(console.cell(23, 1).glyph, 'A' + 24);
  for (int column = 1; column <= Console::kColumns; ++column) {
    ASSERT_EQ(console.cell(24, column), (Cell{' ', 3, 1})) << column;
  }
  EXPECT_EQ(console.cell(25, 1).glyph, 'A' + 25);
}

// Row 25 takes no part in scrolling, so a line end there cannot move down: rows 1 to 24 shift up
// and the cursor goes to the freed row 24.
TEST_F(ConsoleTest, NewRowFromRow25ScrollsAndLandsOnRow24) {
  console.locate(24, 1);
  console.item("old 24");
  console.locate(25, 1);
  console.item("status");
  console.end_line();
  expect_cursor(24, 1);
  EXPECT_EQ(row_text(23).substr(0, 6), "old 24");
  EXPECT_EQ(row_text(24), kBlankRow);
  EXPECT_EQ(row_text(25).substr(0, 6), "status");
}

TEST_F(ConsoleTest, WrapFromTheLastColumnOfRow25ScrollsAndKeepsRow25) {
  console.locate(25, 80);
  console.item("z");
  expect_cursor(25, 81);
  // The pending wrap on row 25 is resolved by a scroll first, then w lands in column 1 of row 24
  // and leaves the cursor in column 2.
  console.item("w");
  expect_cursor(24, 2);
  EXPECT_EQ(console.cell(24, 1).glyph, 'w');
  EXPECT_EQ(console.cell(25, 80).glyph, 'z');
  EXPECT_EQ(listener.events, "z\nw");
}

TEST_F(ConsoleTest, ClearBlanksRows1To24InTheCurrentColoursAndLeavesRow25) {
  console.locate(25, 1);
  console.item("status");
  console.locate(12, 40);
  console.item("text");
  console.colour(2, 4);
  console.clear();
  expect_cursor(1, 1);
  for (int row = 1; row <= Console::kScrollRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      ASSERT_EQ(console.cell(row, column), (Cell{' ', 2, 4})) << row << "," << column;
    }
  }
  EXPECT_EQ(row_text(25).substr(0, 7), "status ");
  EXPECT_EQ(console.cell(25, 1).foreground, 7);
  // A clear is one event: the blanks it stores are not reported as glyphs, and neither colour
  // changes nor cursor moves leave a trace.
  EXPECT_EQ(listener.events, "statustext#");
}

struct ControlCase {
  unsigned char byte;
  int row, column;  // before; column 81 is past the end of the row
  int expected_row, expected_column;
  std::string expected_events;
};

TEST_F(ConsoleTest, ControlBytesMoveTheCursorAndShowNoGlyph) {
  // Tab stops lie 8 columns apart: a tab at column 1 writes 8 blanks to reach 9, and one at column
  // 8 writes a single blank. At column 80 it writes one blank and leaves the wrap pending; at 81
  // it takes the new row first, then 8 blanks. Bytes 28 and 29 bring a pending cursor back to
  // column 80, and 30 and 31 stop at rows 1 and 25 without scrolling.
  const ControlCase cases[] = {
      {7, 5, 5, 5, 5, ""},     {9, 5, 1, 5, 9, std::string(8, ' ')},
      {9, 5, 8, 5, 9, " "},    {9, 5, 9, 5, 17, std::string(8, ' ')},
      {9, 5, 80, 5, 81, " "},  {9, 5, 81, 6, 9, std::string("\n").append(8, ' ')},
      {10, 5, 5, 6, 1, "\n"},  {13, 5, 5, 6, 1, "\n"},
      {13, 5, 81, 6, 1, "\n"}, {11, 5, 5, 1, 1, ""},
      {12, 5, 5, 1, 1, "#"},   {28, 5, 5, 5, 6, ""},
      {28, 5, 80, 5, 80, ""},  {28, 5, 81, 5, 80, ""},
      {29, 5, 5, 5, 4, ""},    {29, 5, 1, 5, 1, ""},
      {29, 5, 81, 5, 80, ""},  {30, 5, 5, 4, 5, ""},
      {30, 1, 5, 1, 5, ""},    {31, 5, 5, 6, 5, ""},
      {31, 24, 5, 25, 5, ""},  {31, 25, 5, 25, 5, ""},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "byte " << int{c.byte} << " at " << c.row << "," << c.column);
    console.clear();
    if (c.column > Console::kColumns) {
      // Column 81 is refused by locate, so the pending state can only be reached by writing a full
      // row.
      fill_row(c.row);
    } else {
      console.locate(c.row, c.column);
    }
    // Drops the '#' of the clear and the glyphs of a filled row, leaving only what the byte under
    // test causes.
    listener.events.clear();
    console.item(std::string(1, static_cast<char>(c.byte)));
    expect_cursor(c.expected_row, c.expected_column);
    EXPECT_EQ(listener.events, c.expected_events);
  }
}

TEST_F(ConsoleTest, EveryOtherByteIsStoredAsAGlyphInTheCurrentColours) {
  const std::string controls = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  console.colour(17, 9);
  for (int byte = 0; byte < 256; ++byte) {
    // The search covers the string's stored length, so byte 0 is not mistaken for a terminator and
    // is tested as a glyph.
    if (controls.find(static_cast<char>(byte)) != std::string::npos) continue;
    SCOPED_TRACE(byte);
    console.locate(3, 3);
    listener.events.clear();
    console.item(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(console.cell(3, 3), (Cell{static_cast<unsigned char>(byte), 17, 9}));
    expect_cursor(3, 4);
    EXPECT_EQ(listener.events, std::string(1, static_cast<char>(byte)));
  }
}

TEST_F(ConsoleTest, ItemThatDoesNotFitTheRestOfTheRowStartsANewRow) {
  struct Case {
    int column;
    int size;
    // An item fits if column + size - 1 is at most 80: 75 + 6 - 1 = 80 stays on the row, 75 + 7 -
    // 1 = 81 does not.
    int first_row, first_column;
  } const cases[] = {
      {75, 6, 1, 75},  // exactly fills columns 75 to 80
      {75, 7, 2, 1},
      {2, 80, 2, 1},
      {1, 85, 1, 1},  // longer than a row: from column 1 it just wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes at column " << c.column);
    console.clear();
    console.locate(1, c.column);
    std::string text(c.size, 'b');
    // Marks the first byte, so that the cell holding 'a' shows where the item began.
    text.front() = 'a';
    console.item(text);
    EXPECT_EQ(console.cell(c.first_row, c.first_column).glyph, 'a');
  }
}

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. From column 10 a move takes 5
// blanks to reach 15; from 57 onwards it ends the line instead. At column 81 that line end and the
// pending wrap together make one new row.
TEST_F(ConsoleTest, ZoneMovesToTheNextZoneOrEndsTheLineNearTheRightEdge) {
  struct Case {
    int column;  // column 81 is past the end of the row
    int zones;
    int expected_row, expected_column;
    std::string expected_events;
  } const cases[] = {
      {1, 2, 5, 29, std::string(28, ' ')},
      {10, 1, 5, 15, std::string(5, ' ')},
      {43, 1, 5, 57, std::string(14, ' ')},
      {56, 1, 5, 57, " "},
      {57, 1, 6, 1, "\n"},  // 14 blanks would leave only 10 columns
      {70, 1, 6, 1, "\n"},
      {81, 1, 6, 1, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zones << " zones from column " << c.column);
    console.clear();
    if (c.column > Console::kColumns) {
      fill_row(5);
    } else {
      console.locate(5, c.column);
    }
    listener.events.clear();
    for (int i = 0; i < c.zones; ++i) console.zone();
    expect_cursor(c.expected_row, c.expected_column);
    EXPECT_EQ(listener.events, c.expected_events);
  }
}

TEST_F(ConsoleTest, ColoursAreStoredPerCellAndForegroundAloneKeepsTheBackground) {
  console.colour(4, 1);
  console.item("a");
  console.colour(14);
  console.item("b");
  console.colour(2.5f, 12);  // halves round to even; background 8 to 15 is kept as given
  console.item("c");
  EXPECT_EQ(console.cell(1, 1), (Cell{'a', 4, 1}));
  EXPECT_EQ(console.cell(1, 2), (Cell{'b', 14, 1}));
  EXPECT_EQ(console.cell(1, 3), (Cell{'c', 2, 12}));
}

// NaN compares false with every number, so a check that only asks whether a value is too small or
// too large would let it through.
constexpr Single kNaN = std::numeric_limits<Single>::quiet_NaN();

// Passes only when the action raises a Failure with this code; an exception of another type is not
// caught here and fails the test in the framework.
template <typename Action>
void expect_illegal_function_call(Action action) {
  try {
    action();
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), ErrorCode::kIllegalFunctionCall);
  }
}

TEST_F(ConsoleTest, ColourOutOfRangeFailsAndChangesNothing) {
  struct Case {
    Single foreground, background;
  } const cases[] = {
      {-1, 0}, {32, 0}, {31.5f, 0}, {-0.6f, 0}, {kNaN, 0}, {1e10f, 0},
      {7, -1}, {7, 16}, {7, 15.5f}, {7, kNaN},  {32, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.foreground << " on " << c.background);
    console.colour(3, 2);
    expect_illegal_function_call([&] { console.colour(c.foreground, c.background); });
    EXPECT_EQ(console.foreground(), 3);
    EXPECT_EQ(console.background(), 2);
  }
  for (const Single foreground : {-1.0f, 32.0f, 31.5f, kNaN}) {
    expect_illegal_function_call([&] { console.colour(foreground); });
    EXPECT_EQ(console.foreground(), 3);
  }
  console.colour(31.4f, 15.4f);
  EXPECT_EQ(console.foreground(), 31);
  EXPECT_EQ(console.background(), 15);
}

// Ties go to the even neighbour: 24.5 gives row 24 and 80.5 gives column 80, but 25.5 gives 26 and
// 0.5 gives 0, both off the screen. A good row with a bad column must leave the row unchanged too.
TEST_F(ConsoleTest, LocateRoundsHalvesToEvenAndRefusesPlacesOffTheScreen) {
  struct Case {
    Single row, column;
  } const bad[] = {
      {0, 1}, {26, 1}, {25.5f, 1}, {0.5f, 1}, {kNaN, 1}, {1, 0}, {1, 81}, {1, 81.5f}, {1, kNaN},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    console.locate(3, 4);
    expect_illegal_function_call([&] { console.locate(c.row, c.column); });
    expect_cursor(3, 4);
  }
  struct Good {
    Single row, column;
    int expected_row, expected_column;
  } const good[] = {
      {24.5f, 1, 24, 1},
      {1.5f, 2.5f, 2, 2},
      {25, 80.5f, 25, 80},
      {0.6f, 0.6f, 1, 1},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    console.locate(c.row, c.column);
    expect_cursor(c.expected_row, c.expected_column);
  }
}

// Without cells the console still moves, scrolls and reports as one with cells would.
TEST(ConsoleStreamTest, KeepsNoCellsUntilAskedThenStartsFromABlankScreen) {
  Console with_cells;
  Console stream{Console::StreamOnly{}};
  RecordingListener with_cells_log, stream_log;
  with_cells.set_listener(&with_cells_log);
  stream.set_listener(&stream_log);
  for (Console* console : {&with_cells, &stream}) {
    // Thirty lines are more than the 24 scrolling rows, so scrolling is covered, and the tab makes
    // the reported blanks depend on the tracked column.
    for (int line = 0; line < 30; ++line) console->item("line\t" + std::to_string(line) + "\r");
    console->colour(14, 1);
    console->clear();
    // Wraps once: 80 glyphs fill row 1 and the other 5 leave the cursor at row 2, column 6.
    console->item(std::string(85, 'z'));
  }
  EXPECT_EQ(stream_log.events, with_cells_log.events);
  EXPECT_EQ(stream.row(), with_cells.row());
  EXPECT_EQ(stream.column(), with_cells.column());

  stream.keep_cells();
  // The z drawn here earlier is not recovered, and the blank has colours 7 on 0 although 14 on 1
  // is current; the next glyph does use the current colours.
  EXPECT_EQ(stream.cell(1, 1), (Cell{' ', 7, 0}));
  stream.locate(25, 80);
  stream.put_glyph('q');
  EXPECT_EQ(stream.cell(25, 80), (Cell{'q', 14, 1}));
}

}  // namespace
}  // namespace murmlix

namespace murmlix {
namespace {

TEST(ConsolePutGlyphTest, ControlBytesShowAsGlyphsInsteadOfActing) {
  Console console(5, 10);
  // Six bytes from column 10 end at column 16; through item, 13 or 10 would have started a new row
  // and 12 would have cleared the screen.
  for (unsigned char byte : {9, 13, 10, 12, 27, 7}) console.put_glyph(byte);
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.column(), 16);
  EXPECT_EQ(console.cell(5, 10).glyph, 9);
  EXPECT_EQ(console.cell(5, 11).glyph, 13);
  EXPECT_EQ(console.cell(5, 14).glyph, 27);
}

}  // namespace
}  // namespace murmlix
