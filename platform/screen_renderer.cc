#include "platform/screen_renderer.h"

#include <algorithm>
#include <utility>

#include "common/cp437.h"
#include "platform/escape_sequences.h"
#include "platform/write_all.h"

namespace murmlix {

namespace {

// Hide the cursor, auto-wrap off: the features draw their own cursor, and with auto-wrap off
// a glyph in the last column of the last row cannot scroll the screen.
constexpr std::string_view kScreenModes = "\x1b[?25l\x1b[?7l";
// Light grey on black rather than the terminal's default colours, so that the clear paints the
// background the shadow assumes (terminals erase in the current background colour).
constexpr std::string_view kClearScreen = "\x1b[0;37;40m\x1b[2J\x1b[H";
constexpr std::string_view kRestoreModes = "\x1b[0m\x1b[?7h";
constexpr std::string_view kShowCursor = "\x1b[?25h";

// Console colours are IBM's (bit 0 blue, bit 1 green, bit 2 red); ANSI numbers them in the
// other order (bit 0 red, bit 2 blue).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kFirstBright = 8;
constexpr int kFirstBlinking = 16;

constexpr Cell kBlank{};

}  // namespace

ScreenRenderer::ScreenRenderer(int fd, Charset charset) : fd_(fd), charset_(charset) {}

void ScreenRenderer::begin() {
  std::string out;
  append_begin(out);
  repaint_all_ = false;
  send(out);
}

void ScreenRenderer::flush(const Console& model) {
  std::string out;
  append_changes(model, out);
  send(out);
}

void ScreenRenderer::end(const Console& model) {
  std::string out;
  append_changes(model, out);
  out += kRestoreModes;
  const int prompt_row = std::max(lowest_drawn_row() + 1, model.row());
  if (prompt_row <= Console::kRows) {
    append_move({prompt_row, 1}, out);
  } else {
    // A window of exactly 25 rows has no row below: a line feed from the last row scrolls one
    // up (in the default colours, now that the attributes are reset).
    append_move({Console::kRows, 1}, out);
    out += "\r\n";
  }
  out += kShowCursor;
  send(out);
  forget_terminal_state();
}

// Backgrounds 8-15 show as 0-7.
ScreenRenderer::Pen ScreenRenderer::pen_of(const Cell& cell) {
  return {cell.foreground % kFirstBlinking, cell.background % kFirstBright,
          cell.foreground >= kFirstBlinking};
}

std::string_view ScreenRenderer::glyph_text(unsigned char glyph) const {
  return charset_ == Charset::kUtf8 ? cp437_utf8(glyph) : cp437_raw(glyph);
}

// The foreground (and blink) of a blank cannot be seen, so a clear in another foreground
// colour over blanks writes nothing.
bool ScreenRenderer::looks_same(const Cell& shown, const Cell& wanted) const {
  const std::string_view text = glyph_text(shown.glyph);
  const Pen shown_pen = pen_of(shown);
  const Pen wanted_pen = pen_of(wanted);
  if (text != glyph_text(wanted.glyph) || shown_pen.background != wanted_pen.background) {
    return false;
  }
  return text == " " || shown_pen == wanted_pen;
}

void ScreenRenderer::append_begin(std::string& out) {
  out += kScreenModes;
  out += kClearScreen;
  for (auto& row : shown_) row.fill(kBlank);
  pen_ = pen_of(kBlank);
  cursor_ = Position{1, 1};
}

void ScreenRenderer::append_changes(const Console& model, std::string& out) {
  if (std::exchange(repaint_all_, false)) append_begin(out);
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Cell& wanted = model.cell(row, column);
      Cell& shown = shown_[row - 1][column - 1];
      if (looks_same(shown, wanted)) continue;
      append_move({row, column}, out);
      append_pen(pen_of(wanted), out);
      out += glyph_text(wanted.glyph);
      shown = wanted;
      // Without auto-wrap the cursor stays on the last column (with it, terminals differ), and
      // in a wider window it moves on: either way the next cell needs a move.
      if (column < Console::kColumns) {
        cursor_ = Position{row, column + 1};
      } else {
        cursor_.reset();
      }
    }
  }
}

void ScreenRenderer::append_move(Position to, std::string& out) {
  if (cursor_ == to) return;
  append_cursor_position(to.row, to.column, out);
  cursor_ = to;
}

// Only what changed is set; turning blink off uses a reset (0), which every ANSI terminal knows,
// unlike SGR 25, and so sets both colours again. Bright foregrounds are 90-97, so they do not
// depend on the terminal showing bold as bright.
void ScreenRenderer::append_pen(Pen pen, std::string& out) {
  if (pen_ == pen) return;
  const bool reset = !pen_ || (pen_->blink && !pen.blink);
  out += "\x1b[";
  if (reset) out += "0;";
  if (pen.blink && (reset || !pen_->blink)) out += "5;";
  if (reset || pen_->foreground != pen.foreground) {
    const int base = pen.foreground >= kFirstBright ? 90 : 30;
    append_number(base + kAnsiColour[pen.foreground % kFirstBright], out);
    out += ';';
  }
  if (reset || pen_->background != pen.background) {
    append_number(40 + kAnsiColour[pen.background], out);
    out += ';';
  }
  out.back() = 'm';
  pen_ = pen;
}

// The lowest row with anything visible: a glyph other than a blank, or a background other than
// black; 0 when there is none.
int ScreenRenderer::lowest_drawn_row() const {
  for (int row = Console::kRows; row >= 1; --row) {
    for (const Cell& cell : shown_[row - 1]) {
      if (!looks_same(kBlank, cell)) return row;
    }
  }
  return 0;
}

// A failed write leaves the terminal unknown, so the next flush repaints.
void ScreenRenderer::send(std::string_view bytes) {
  if (!write_all(fd_, bytes)) forget_terminal_state();
}

void ScreenRenderer::forget_terminal_state() {
  repaint_all_ = true;
  pen_.reset();
  cursor_.reset();
}

}  // namespace murmlix
