#include "common/console.h"

#include <algorithm>

#include "common/error.h"

namespace murmlix {

namespace {

constexpr unsigned char kBell = 7;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCursorRight = 28;
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;

constexpr int kTabWidth = 8;
constexpr int kMaxForeground = 31;
constexpr int kMaxBackground = 15;

// The rounded value if it lies in [low, high]; NaN fails the comparison and so is refused too.
int in_range(Single value, int low, int high) {
  const double rounded = round_half_even(value);
  if (!(rounded >= low && rounded <= high)) raise(ErrorCode::kIllegalFunctionCall);
  return static_cast<int>(rounded);
}

Cell blank(int foreground, int background) {
  return {' ', static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
}

}  // namespace

// column_ is kColumns + 1 ("past the end") after a glyph in the last column: the wrap waits
// for the next glyph, so a full row followed by a line end leaves no blank row. column()
// reports 81 in that state.
Console::Console(int start_row, int start_column)
    : cells_(std::make_unique<Rows>()),
      row_(std::clamp(start_row, 1, kScrollRows)),
      column_(std::clamp(start_column, 1, kColumns)) {}

Console::Console(StreamOnly) : row_(1), column_(1) {}

void Console::keep_cells() {
  if (!cells_) cells_ = std::make_unique<Rows>();
}

void Console::locate(Single row, Single column) {
  const int new_row = in_range(row, 1, kRows);
  const int new_column = in_range(column, 1, kColumns);
  row_ = new_row;
  column_ = new_column;
}

void Console::colour(Single foreground) { foreground_ = in_range(foreground, 0, kMaxForeground); }

void Console::colour(Single foreground, Single background) {
  const int new_foreground = in_range(foreground, 0, kMaxForeground);
  const int new_background = in_range(background, 0, kMaxBackground);
  foreground_ = new_foreground;
  background_ = new_background;
}

void Console::clear() {
  if (cells_) {
    for (int row = 0; row < kScrollRows; ++row)
      (*cells_)[row].fill(blank(foreground_, background_));
  }
  row_ = 1;
  column_ = 1;
  if (listener_ != nullptr) listener_->on_clear();
}

void Console::item(std::string_view bytes) {
  // Past the end the pending wrap already starts the next glyph on a new row, and a control
  // (a line end above all) must not get a second one.
  if (item_starts_new_row(column_, kColumns, bytes.size())) new_row();
  for (const char byte : bytes) put(static_cast<unsigned char>(byte));
}

void Console::zone() {
  const int blanks = zone_blanks_on_screen(column_, kColumns);
  if (blanks == 0) return new_row();
  for (int i = 0; i < blanks; ++i) put_glyph(' ');
}

void Console::end_line() { new_row(); }

// The cursor controls move by one and are then held inside the screen, which also ends a
// pending wrap (past the end counts as column 81).
void Console::put(unsigned char byte) {
  switch (byte) {
    case kBell:
      return;
    case kTab:
      do {
        put_glyph(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      return;
    case kLineFeed:
    case kCarriageReturn:
      new_row();
      return;
    case kHome:
      row_ = 1;
      column_ = 1;
      return;
    case kFormFeed:
      clear();
      return;
    case kCursorRight:
      column_ = std::min(column_ + 1, kColumns);
      return;
    case kCursorLeft:
      column_ = std::max(column_ - 1, 1);
      return;
    case kCursorUp:
      row_ = std::max(row_ - 1, 1);
      column_ = std::min(column_, kColumns);
      return;
    case kCursorDown:
      row_ = std::min(row_ + 1, kRows);
      column_ = std::min(column_, kColumns);
      return;
    default:
      put_glyph(byte);
  }
}

void Console::put_glyph(unsigned char glyph) {
  if (column_ > kColumns) new_row();
  if (cells_) {
    (*cells_)[row_ - 1][column_ - 1] = {glyph, static_cast<std::uint8_t>(foreground_),
                                        static_cast<std::uint8_t>(background_)};
  }
  ++column_;
  if (listener_ != nullptr) listener_->on_glyph(glyph);
}

// Row 25 never scrolls: a new row from it, as from row 24, scrolls rows 1 to 24 and lands on 24.
void Console::new_row() {
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    scroll();
    row_ = kScrollRows;
  }
  column_ = 1;
  if (listener_ != nullptr) listener_->on_new_row();
}

void Console::scroll() {
  if (!cells_) return;
  Rows& rows = *cells_;
  std::move(rows.begin() + 1, rows.begin() + kScrollRows, rows.begin());
  rows[kScrollRows - 1].fill(blank(foreground_, background_));
}

}  // namespace murmlix
