// Shows the console model on a real terminal (xterm-compatible, the Linux console, tmux, a
// caller's terminal through a pseudo-terminal) as a full screen: model row r, column c is
// terminal row r, column c, the top-left 80 x 25 of a window that may be larger.
//
// A shadow of what the terminal shows lets each flush write only the cells that look
// different. Auto-wrap (DECAWM) stays off from begin() to end(), so writing the bottom-right
// cell can never wrap or scroll; after a glyph in column 80 the terminal cursor is taken as
// unknown and the next cell gets an explicit move. The features draw their own cursor, so the
// terminal cursor stays hidden until end().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"

namespace murmlix {

class ScreenRenderer {
 public:
  // kUtf8: each CP437 byte as the UTF-8 of its glyph. kRaw: the byte itself, except the control
  // bytes 00h-1Fh and 7Fh, which become '?' so that no cell can drive the terminal.
  enum class Charset { kUtf8, kRaw };

  // fd is not owned. Output is written as is: the caller sets the terminal modes it needs.
  ScreenRenderer(int fd, Charset charset);

  // Hides the cursor, turns auto-wrap off, clears the screen in light grey on black and homes.
  void begin();
  // Writes what changed in the model since the last flush, in one write.
  void flush(const Console& model);
  // Writes what is still unflushed, resets the attributes, turns auto-wrap back on, shows the
  // cursor at column 1 of the first row below everything drawn, and no higher than the model's
  // cursor row, so the shell prompt comes below the screen. After it, begin() starts again.
  void end(const Console& model);
  // Takes nothing shown for granted: the next flush sets the modes again, clears the window
  // (the rest of a larger one as well) and writes the model whole. For a terminal that others
  // wrote to meanwhile: a shell while the program was stopped, or a window resized.
  void forget_terminal_state();

 private:
  struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
  };
  // The SGR state the renderer sets: foreground 0-15, background 0-7, blink.
  struct Pen {
    int foreground;
    int background;
    bool blink;
    bool operator==(const Pen&) const = default;
  };

  static Pen pen_of(const Cell& cell);
  std::string_view glyph_text(unsigned char glyph) const;
  bool looks_same(const Cell& shown, const Cell& wanted) const;
  void append_begin(std::string& out);
  void append_changes(const Console& model, std::string& out);
  void append_move(Position to, std::string& out);
  void append_pen(Pen pen, std::string& out);
  int lowest_drawn_row() const;
  void send(std::string_view bytes);

  int fd_;
  Charset charset_;
  std::array<std::array<Cell, Console::kColumns>, Console::kRows> shown_{};
  // Until begin(), and after a failed write or forget_terminal_state(), nothing is known of the
  // terminal: the next flush begins again.
  bool repaint_all_ = true;
  std::optional<Pen> pen_;
  std::optional<Position> cursor_;
};

}  // namespace murmlix
