// The text console: an in-memory model of 80 x 25 cells that every feature draws on. What the
// model does is reported to a listener, which shows it on standard output.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/channel.h"
#include "common/number.h"

namespace murmlix {

struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = 7;  // 0 to 31; 16 to 31 blink
  std::uint8_t background = 0;  // 0 to 15; 8 to 15 show as 0 to 7
  bool operator==(const Cell&) const = default;
};

// Receives what the console shows, in order; a line-mode output writes it as a stream.
class ConsoleListener {
 public:
  virtual ~ConsoleListener() = default;
  virtual void on_glyph(unsigned char glyph) = 0;  // a byte shown as its CP437 glyph
  virtual void on_new_row() = 0;                   // line end, LF/CR control, or scrolling
  virtual void on_clear() = 0;
};

class Console : public Channel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kScrollRows = 24;

  // The cursor starts where the system left it; row 25 is taken as row 24.
  explicit Console(int start_row = 1, int start_column = 1);
  // A console shown as a stream of lines keeps no cells, since nothing reads them, until
  // keep_cells(): most runs print a line or two and never take the full screen.
  struct StreamOnly {};
  explicit Console(StreamOnly);

  // From here on every cell is kept, starting from a blank screen in the default colours.
  void keep_cells();

  void set_listener(ConsoleListener* listener) { listener_ = listener; }

  // Row 1 to 25, column 1 to 80 (rounded halves to even); anything else: Illegal function call.
  void locate(Single row, Single column);
  // Foreground 0 to 31, background 0 to 15; anything else: Illegal function call.
  void colour(Single foreground);
  void colour(Single foreground, Single background);
  // Rows 1 to 24 become blanks in the current colours; cursor to row 1, column 1.
  void clear();

  // Shows a byte as its glyph at the cursor even where print would act on it (a typed Tab or
  // Escape in the editor), then moves right as print does.
  void put_glyph(unsigned char glyph);

  void item(std::string_view bytes) override;
  void zone() override;
  void end_line() override;

  int row() const { return row_; }
  int column() const { return column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // Only while cells are kept.
  const Cell& cell(int row, int column) const { return (*cells_)[row - 1][column - 1]; }

 private:
  void put(unsigned char byte);
  void new_row();
  void scroll();

  using Rows = std::array<std::array<Cell, kColumns>, kRows>;
  std::unique_ptr<Rows> cells_;
  int row_;
  int column_;
  int foreground_ = 7;
  int background_ = 0;
  ConsoleListener* listener_ = nullptr;
};

}  // namespace murmlix
