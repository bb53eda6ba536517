// Shows the graphics picture on a real terminal (xterm-compatible emulators, tmux): picture row
// r, column c is terminal row r, column c of the alternate screen, the top-left 80 x 30 of a
// window that may be larger, the rest kept black.
//
// Terminals have no palette a program can rely on, so each cell is written in 24-bit colour
// (SGR 38;2 and 48;2) computed from its attribute's palette entry. A shadow of what the terminal
// shows lets each show() write only the cells that look different: those whose glyph changed or
// whose attribute's colour did. The background of every cell is attribute 0's colour. Auto-wrap
// stays off and the cursor hidden from begin() to end().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/graphics_screen.h"

namespace murmlix {

// What end() writes, also fit for a signal handler: colours reset, auto-wrap on, the alternate
// screen left (the text screen comes back as it was), the cursor shown.
inline constexpr std::string_view kLeaveGraphics = "\x1b[0m\x1b[?7h\x1b[?1049l\x1b[?25h";

struct TrueColour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  bool operator==(const TrueColour&) const = default;
};

// A 6-bit palette colour on the terminal's 8-bit scale, rounded: 0 -> 0, 21 -> 85, 63 -> 255.
TrueColour true_colour(PaletteColour colour);

class GraphicsRenderer {
 public:
  // kUtf8: each CP437 byte as the UTF-8 of its glyph. kRaw: the byte itself, except the control
  // bytes 00h-1Fh and 7Fh, which become '?' so that no cell can drive the terminal.
  enum class Charset { kUtf8, kRaw };

  // fd is not owned. Output is written as is: the caller sets the terminal modes it needs.
  GraphicsRenderer(int fd, Charset charset);

  // Enters the alternate screen, hides the cursor, turns auto-wrap off, clears it to black.
  void begin();
  // Writes what looks different in the picture since the last show, in one write.
  void show(const GraphicsScreen& screen);
  // Writes kLeaveGraphics. After it, begin() starts again.
  void end();
  // Takes nothing shown for granted: the next show enters the alternate screen again, sets the
  // modes, clears and writes the picture whole. For a terminal given back meanwhile (a stop).
  void forget_terminal_state();
  // The same on the alternate screen still taken, whose cells others may have changed: a window
  // resized, a shell that wrote on it while the program was stopped without giving it back.
  void forget_picture();

 private:
  struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
  };
  struct ShownCell {
    unsigned char glyph;
    TrueColour foreground;
    TrueColour background;
  };

  std::string_view glyph_text(unsigned char glyph) const;
  bool looks_same(const ShownCell& shown, const ShownCell& wanted) const;
  void append_clear(std::string& out);
  void append_move(Position to, std::string& out);
  void append_colours(const ShownCell& cell, std::string& out);
  void send(std::string_view bytes);

  int fd_;
  Charset charset_;
  std::array<std::array<ShownCell, GraphicsScreen::kColumns>, GraphicsScreen::kRows> shown_{};
  // Until begin(), and after a failed write or a forget, nothing is known of the terminal: the
  // next show sets the modes again, clears and writes every cell.
  bool repaint_all_ = true;
  // The next clear enters the alternate screen first.
  bool enter_ = true;
  std::optional<TrueColour> foreground_;
  std::optional<TrueColour> background_;
  std::optional<Position> cursor_;
};

}  // namespace murmlix
