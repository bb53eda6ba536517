#include "common/graphics_screen.h"

#include <algorithm>
#include <cstdint>

#include "common/error.h"

namespace murmlix {

namespace {

constexpr int kComponentBits = 8;
constexpr std::uint32_t kComponentMask = 0xFF;
constexpr int kLargestPackedValue = 0x3F3F3F;  // every component 63

// The rounded value if it lies in [low, high]; NaN fails the comparison and so is refused too.
int in_range(Single value, int low, int high) {
  const double rounded = round_half_even(value);
  if (!(rounded >= low && rounded <= high)) raise(ErrorCode::kIllegalFunctionCall);
  return static_cast<int>(rounded);
}

int component(std::uint32_t packed, int index) {
  const int value = static_cast<int>(packed >> (kComponentBits * index) & kComponentMask);
  if (value > GraphicsScreen::kMaxComponent) raise(ErrorCode::kIllegalFunctionCall);
  return value;
}

}  // namespace

GraphicsScreen::GraphicsScreen() { switch_mode(); }

void GraphicsScreen::switch_mode() {
  for (auto& row : cells_) row.fill(GraphicsCell{});
  palette_ = kStandardPalette;
  row_ = 1;
  column_ = 1;
  attribute_ = 15;
}

void GraphicsScreen::locate(Single row, Single column) {
  const int new_row = in_range(row, 1, kRows);
  const int new_column = in_range(column, 1, kColumns);
  row_ = new_row;
  column_ = new_column;
}

void GraphicsScreen::colour(Single attribute) {
  attribute_ = in_range(attribute, 0, kAttributes - 1);
}

void GraphicsScreen::clear() {
  for (auto& row : cells_) row.fill(GraphicsCell{});
  row_ = 1;
  column_ = 1;
}

void GraphicsScreen::set_palette(Single attribute, Single packed_value) {
  const int entry = in_range(attribute, 0, kAttributes - 1);
  const auto packed = static_cast<std::uint32_t>(in_range(packed_value, 0, kLargestPackedValue));
  const PaletteColour colour{component(packed, 0), component(packed, 1), component(packed, 2)};
  palette_[entry] = colour;
  if (listener_ != nullptr) listener_->on_palette_set(entry, colour);
}

// An item that does not fit the rest of the row starts a new one, as on the text console; past
// the end the pending wrap already does.
void GraphicsScreen::item(std::string_view bytes) {
  if (item_starts_new_row(column_, kColumns, bytes.size())) new_row();
  for (const char byte : bytes) put_glyph(static_cast<unsigned char>(byte));
}

void GraphicsScreen::zone() {
  const int blanks = zone_blanks_on_screen(column_, kColumns);
  if (blanks == 0) return new_row();
  for (int i = 0; i < blanks; ++i) put_glyph(' ');
}

void GraphicsScreen::end_line() { new_row(); }

// After a glyph in column 80 the cursor waits past the end, so that a full row followed by a
// line end leaves no blank row.
void GraphicsScreen::put_glyph(unsigned char glyph) {
  if (column_ > kColumns) new_row();
  cells_[row_ - 1][column_ - 1] = {glyph, static_cast<std::uint8_t>(attribute_)};
  ++column_;
}

void GraphicsScreen::new_row() {
  if (row_ < kRows) {
    ++row_;
  } else {
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(GraphicsCell{});
  }
  column_ = 1;
}

}  // namespace murmlix
