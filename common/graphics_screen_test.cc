/*
 * Exercises the 80 x 30 picture through its public calls and reads the result back from cells,
 * cursor, attribute and palette. Refused arguments are run through test::raised_code, which hands
 * back the error code or nullopt, so a case can go on to check what the failed call left behind.
 * RecordingListener supplies the other view of a palette change, the notifications sent out. Tests
 * share no screen: each builds its own, and the table-driven ones build one per case, so
 * expectations can rely on the starting state.
 */
#include "common/graphics_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

// One notification as received; the defaulted equality lets a whole sequence be compared in a
// single expectation.
struct PaletteSet {
  int attribute;
  PaletteColour colour;
  bool operator==(const PaletteSet&) const = default;
};

// Appends without merging or dropping repeats, so both the number and the order of notifications
// can be checked.
class RecordingListener : public PaletteListener {
 public:
  void on_palette_set(int attribute, PaletteColour colour) override {
    sets.push_back({attribute, colour});
  }
  std::vector<PaletteSet> sets;
};

// Glyphs only, attributes left out. Cell columns count from 1 but string positions from 0, so
// column 75 is found at substr(74).
std::string row_text(const GraphicsScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= GraphicsScreen::kColumns; ++column) {
    text += static_cast<char>(screen.cell(row, column).glyph);
  }
  return text;
}

TEST(GraphicsScreenTest, PaletteValuesArePackedBlueGreenRedAndRoundedToTheNearestInteger) {
  struct Case {
    Single attribute;
    Single value;
    std::optional<PaletteColour> colour;  // nullopt: Illegal function call
  };
  // Packed example: 1 + 2 * 256 + 3 * 65536 unpacks to red 1, green 2, blue 3. 0x3F3F40 has green
  // and blue at their limit of 63 and only red, 64, beyond it.
  const Case cases[] = {
      {10, 0, PaletteColour{0, 0, 0}},
      {10, 62, PaletteColour{62, 0, 0}},
      {1, 61 * 65536.0f, PaletteColour{0, 0, 61}},
      {15, 63 + 63 * 256 + 63 * 65536, PaletteColour{63, 63, 63}},
      {0, 1 + 2 * 256 + 3 * 65536, PaletteColour{1, 2, 3}},
      {5, 61.6f, PaletteColour{62, 0, 0}},
      {5, 61.5f, PaletteColour{62, 0, 0}},
      {5, 62.5f, PaletteColour{62, 0, 0}},  // halves to even
      {5, 62.4f, PaletteColour{62, 0, 0}},
      {14.6f, 7, PaletteColour{7, 0, 0}},  // attribute 15
      {5, 63.5f, std::nullopt},            // red 64
      {5, 64, std::nullopt},
      {5, 64 * 256, std::nullopt},
      {5, 64 * 65536.0f, std::nullopt},
      {5, 0x3F3F40, std::nullopt},
      {5, -1, std::nullopt},
      {5, -0.4f, PaletteColour{0, 0, 0}},
      {5, NAN, std::nullopt},
      {-1, 0, std::nullopt},
      {16, 0, std::nullopt},
      {15.5f, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "attribute " << c.attribute << " value " << c.value);
    GraphicsScreen screen;
    RecordingListener listener;
    screen.set_listener(&listener);
    const std::optional<ErrorCode> raised =
        test::raised_code([&] { screen.set_palette(c.attribute, c.value); });
    if (c.colour) {
      EXPECT_EQ(raised, std::nullopt);
      // lround takes halves away from zero while the screen takes them to even. The two agree here
      // because no accepted case has an attribute ending in .5; 14.5 would be expected at 15 but
      // set at 14.
      const int attribute = static_cast<int>(std::lround(c.attribute));
      EXPECT_EQ(screen.palette(attribute), *c.colour);
      // Exactly one notification, even where the colour stays the same: attribute 15 already holds
      // 63, 63, 63 when its case sets that value.
      EXPECT_EQ(listener.sets, (std::vector<PaletteSet>{{attribute, *c.colour}}));
    } else {
      EXPECT_EQ(raised, ErrorCode::kIllegalFunctionCall);
      EXPECT_TRUE(listener.sets.empty());
      // A refused call must change no entry, neither the one named nor a neighbour.
      for (int attribute = 0; attribute < GraphicsScreen::kAttributes; ++attribute) {
        EXPECT_EQ(screen.palette(attribute), kStandardPalette[attribute]);
      }
    }
  }
}

TEST(GraphicsScreenTest, SwitchingTheModeBlanksTheScreenAndLoadsTheStandardColours) {
  GraphicsScreen screen;
  EXPECT_EQ(screen.palette(0), (PaletteColour{0, 0, 0}));
  EXPECT_EQ(screen.palette(6), (PaletteColour{42, 21, 0}));
  EXPECT_EQ(screen.palette(10), (PaletteColour{21, 63, 21}));
  EXPECT_EQ(screen.palette(15), (PaletteColour{63, 63, 63}));

  // Moves palette, attribute, cursor and a cell off their starting values, so that each reset
  // below is visible.
  screen.set_palette(10, 62);
  screen.colour(3);
  screen.locate(30, 70);
  screen.item("text");
  screen.switch_mode();
  for (int attribute = 0; attribute < GraphicsScreen::kAttributes; ++attribute) {
    EXPECT_EQ(screen.palette(attribute), kStandardPalette[attribute]) << attribute;
  }
  EXPECT_EQ(row_text(screen, 30), std::string(GraphicsScreen::kColumns, ' '));
  EXPECT_EQ(screen.cell(30, 70), (GraphicsCell{' ', 0}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.attribute(), 15);
}

TEST(GraphicsScreenTest, PrintsInTheCurrentAttributeWrapsAndScrollsAtRow30) {
  GraphicsScreen screen;
  screen.colour(4);
  screen.locate(1, 1);
  screen.item("top");
  screen.locate(29, 75);
  screen.colour(12);
  screen.item("abcd");
  screen.item("ef");  // fits exactly: columns 79 and 80
  EXPECT_EQ(screen.column(), GraphicsScreen::kColumns + 1);
  screen.end_line();  // the wrap was pending: one row on, not two
  EXPECT_EQ(screen.row(), 30);
  EXPECT_EQ(screen.column(), 1);
  // "abcd" took columns 75 to 78, leaving exactly two for "ef".
  EXPECT_EQ(row_text(screen, 29).substr(74), "abcdef");
  EXPECT_EQ(screen.cell(29, 80), (GraphicsCell{'f', 12}));

  screen.locate(30, 78);
  screen.item("\xDB\x01\r");  // every byte is a glyph
  EXPECT_EQ(row_text(screen, 30).substr(77), "\xDB\x01\r");
  screen.item("xy");  // does not fit the rest of row 30: a new row, so everything scrolls
  EXPECT_EQ(screen.row(), 30);
  EXPECT_EQ(screen.column(), 3);
  // "top" has scrolled off, and the blank row 2 has taken its place.
  EXPECT_EQ(row_text(screen, 1).substr(0, 3), "   ");
  EXPECT_EQ(row_text(screen, 28).substr(74), "abcdef");
  EXPECT_EQ(row_text(screen, 29).substr(77), "\xDB\x01\r");
  EXPECT_EQ(row_text(screen, 30), "xy" + std::string(78, ' '));
  EXPECT_EQ(screen.cell(30, 1).attribute, 12);
  // The row scrolled in is blank in the background attribute, not in the current 12.
  EXPECT_EQ(screen.cell(30, 3).attribute, 0);
}

TEST(GraphicsScreenTest, ZoneAndClear) {
  GraphicsScreen screen;
  screen.colour(2);
  screen.item("a");
  screen.zone();
  // Zones are 14 columns wide, so the second starts at 15. The last start is 71, whose zone would
  // run to column 84, hence the new row from column 66 below.
  EXPECT_EQ(screen.column(), 15);
  screen.locate(1, 66);
  screen.zone();  // no whole zone is left on the row
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 1);

  screen.set_palette(2, 5);
  screen.clear();
  EXPECT_EQ(screen.cell(1, 1), (GraphicsCell{' ', 0}));
  EXPECT_EQ(screen.cell(1, 2), (GraphicsCell{' ', 0}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.attribute(), 2);
  EXPECT_EQ(screen.palette(2), (PaletteColour{5, 0, 0})) << "a clear keeps the palette";
}

TEST(GraphicsScreenTest, PositionsAndAttributesOutsideTheScreenAreRefused) {
  struct Case {
    Single row, column;
    bool accepted;
  };
  for (const Case& c :
       {Case{1, 1, true}, Case{30, 80, true}, Case{30.4f, 80.4f, true}, Case{0, 1, false},
        Case{31, 1, false}, Case{1, 0, false}, Case{1, 81, false}, Case{30.6f, 1, false}}) {
    GraphicsScreen screen;
    // Away from the initial row 1, so a refused move that reset the cursor would show.
    screen.locate(5, 5);
    const std::optional<ErrorCode> raised =
        test::raised_code([&] { screen.locate(c.row, c.column); });
    EXPECT_EQ(raised, c.accepted ? std::nullopt : std::optional(ErrorCode::kIllegalFunctionCall))
        << c.row << "," << c.column;
    if (!c.accepted) {
      EXPECT_EQ(screen.row(), 5);
    }
  }
  // 15.5 lies halfway and rounds to the even 16, just out of range.
  for (Single attribute : {-1.0f, 16.0f, 15.5f, NAN}) {
    GraphicsScreen screen;
    EXPECT_EQ(test::raised_code([&] { screen.colour(attribute); }), ErrorCode::kIllegalFunctionCall)
        << attribute;
    EXPECT_EQ(screen.attribute(), 15);
  }
}

}  // namespace
}  // namespace murmlix
