#include "terminal/screen_renderer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "terminal/escape_sequences.h"

namespace murmlix {

namespace {

// Console colours are IBM's (bit 0 blue, bit 1 green, bit 2 red); ANSI numbers them in the
// other order (bit 0 red, bit 2 blue).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kFirstBright = 8;
constexpr int kFirstBlinking = 16;

// Backgrounds 8-15 show as 0-7; foregrounds 16-31 blink.
PaintedCell painted(const Cell& cell) {
  const int foreground = cell.foreground % kFirstBlinking;
  const int bright = foreground >= kFirstBright ? kFirstBright : 0;
  return {cell.glyph, TerminalColour::numbered(kAnsiColour[foreground % kFirstBright] + bright),
          TerminalColour::numbered(kAnsiColour[cell.background % kFirstBright]),
          cell.foreground >= kFirstBlinking};
}

}  // namespace

ScreenRenderer::ScreenRenderer(ByteSink& sink, const TerminalCapabilities& capabilities,
                               Charset charset)
    : sink_(sink),
      painter_(capabilities, charset, Console::kRows, Console::kColumns),
      leave_("\x1b[0m" + capabilities.wrap_on + "\x1b[25;1H\r\n" + capabilities.show_cursor) {}

void ScreenRenderer::begin() {
  std::string out;
  append_begin(out);
  send(out);
}

void ScreenRenderer::flush(const Console& model) {
  std::string out;
  append_changes(model, out);
  send(out);
}

void ScreenRenderer::end(const Console& model) {
  const TerminalCapabilities& capabilities = painter_.capabilities();
  std::string out;
  append_changes(model, out);
  painter_.reset_pen(out);
  out += capabilities.wrap_on;
  const int prompt_row = std::max(painter_.lowest_drawn_row() + 1, model.row());
  if (prompt_row <= Console::kRows) {
    painter_.move(prompt_row, 1, out);
  } else {
    // A window of exactly 25 rows has no row below: a line feed from the last row scrolls one
    // up (in the default colours, now that the attributes are reset).
    painter_.move(Console::kRows, 1, out);
    out += "\r\n";
  }
  out += capabilities.show_cursor;
  send(out);
  forget_terminal_state();
}

// Light grey on black rather than the terminal's default colours: that is what the model
// starts as.
void ScreenRenderer::append_begin(std::string& out) {
  out += painter_.capabilities().hide_cursor;
  out += painter_.capabilities().wrap_off;
  painter_.clear(TerminalColour::numbered(0), out);
  repaint_all_ = false;
}

void ScreenRenderer::append_changes(const Console& model, std::string& out) {
  if (repaint_all_) append_begin(out);
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      painter_.paint(row, column, painted(model.cell(row, column)), out);
    }
  }
  if (painter_.capabilities().hide_cursor.empty()) {
    painter_.move(model.row(), std::max(model.column() - 1, 1), out);
  }
}

// A failed write leaves the terminal unknown, so the next flush repaints.
void ScreenRenderer::blank() {
  send(kBlank);
  forget_terminal_state();
}

void ScreenRenderer::send(std::string_view bytes) {
  if (!sink_.write(bytes)) forget_terminal_state();
}

void ScreenRenderer::forget_terminal_state() {
  repaint_all_ = true;
  painter_.forget();
}

}  // namespace murmlix
