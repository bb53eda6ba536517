// The 640 x 480, 16-colour graphics picture, used as a grid of 80 x 30 text cells of 8 x 16
// pixels. A cell holds a CP437 glyph and the attribute (0 to 15) it was drawn in; what an
// attribute looks like is its palette entry, so setting an entry recolours every cell drawn in
// it at once. Attribute 0 is the background of every cell.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/channel.h"
#include "common/number.h"

namespace murmlix {

// Three 6-bit components, 0 to 63.
struct PaletteColour {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const PaletteColour&) const = default;
};

struct GraphicsCell {
  unsigned char glyph = ' ';
  std::uint8_t attribute = 0;
  bool operator==(const GraphicsCell&) const = default;
};

// Told of every palette entry set, changed or not, in order.
class PaletteListener {
 public:
  virtual ~PaletteListener() = default;
  virtual void on_palette_set(int attribute, PaletteColour colour) = 0;
};

class GraphicsScreen : public Channel {
 public:
  static constexpr int kRows = 30;
  static constexpr int kColumns = 80;
  static constexpr int kAttributes = 16;
  static constexpr int kMaxComponent = 63;

  // As switch_mode() leaves it.
  GraphicsScreen();

  void set_listener(PaletteListener* listener) { listener_ = listener; }

  // What switching to the mode gives: every cell blank, the cursor at row 1, column 1, text in
  // attribute 15, and the 16 standard colours.
  void switch_mode();

  // Row 1 to 30, column 1 to 80 (rounded halves to even); anything else: Illegal function call.
  void locate(Single row, Single column);
  // The attribute of the text printed from now on, 0 to 15; else Illegal function call.
  void colour(Single attribute);
  // Every cell blank in the background; cursor to row 1, column 1.
  void clear();
  // Sets an entry from a packed value, blue * 65536 + green * 256 + red, rounded to the nearest
  // integer. An attribute outside 0 to 15 or a component above 63: Illegal function call.
  void set_palette(Single attribute, Single packed_value);

  // Printing as on the text console, except that every byte is shown as its glyph (the picture
  // has text only, no controls). Past column 80 the text wraps; past row 30 the rows scroll up.
  void item(std::string_view bytes) override;
  void zone() override;
  void end_line() override;

  int row() const { return row_; }
  // 81 after a glyph in column 80, until the wrap the next glyph makes.
  int column() const { return column_; }
  int attribute() const { return attribute_; }
  const GraphicsCell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  const PaletteColour& palette(int attribute) const { return palette_[attribute]; }

 private:
  void put_glyph(unsigned char glyph);
  void new_row();

  std::array<std::array<GraphicsCell, kColumns>, kRows> cells_{};
  std::array<PaletteColour, kAttributes> palette_{};
  int row_ = 1;
  int column_ = 1;
  int attribute_ = 15;
  PaletteListener* listener_ = nullptr;
};

// The colours switch_mode() loads, by attribute: the dark ones at two thirds, the bright ones
// with a third added, and brown (6) with half its green.
inline constexpr std::array<PaletteColour, GraphicsScreen::kAttributes> kStandardPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

}  // namespace murmlix
