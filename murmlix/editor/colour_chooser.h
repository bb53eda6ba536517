// The Ctrl-K dialogue of the line editor and the legend that explains it. A chosen colour
// enters the line text as an ANSI SGR sequence for the callers' terminals, and the echo colour
// follows it so the sysop sees roughly what callers will.
#pragma once

#include <array>
#include <string_view>

#include "common/console.h"
#include "common/keyboard.h"
#include "murmlix/editor/editor_state.h"

namespace murmlix {

struct ColourChoice {
  std::string_view legend;
  int legend_foreground;
  std::string_view piece;  // ends the sequence
  int echo_foreground;
};

// By digit key, "1" first. White has no colour number: bold on the terminal's default colour.
inline constexpr std::array<ColourChoice, 7> kColourChoices = {{
    {"1 - WHITE", 8, "1m", 7},
    {"2 - YELLOW", 6, "33m", 6},
    {"3 - PURPLE", 5, "35m", 5},
    {"4 - CYAN", 3, "36m", 3},
    {"5 - RED", 4, "31m", 4},
    {"6 - GREEN", 2, "32m", 2},
    {"7 - BLUE", 1, "34m", 1},
}};

// Asks colour, brightness and blinking on row 9, one key each, then appends the sequence to the
// line text and the line sequences, raises the line limit by its length and sets the echo
// foreground. A colour answer other than 1 to 7 reuses the last valid one; before any valid one
// nothing is inserted. Row 9 is blank afterwards; the text column does not move.
void choose_colour(Console& console, Keyboard& keyboard, EditorState& state);

// Rows 11 to 20: the key help and the colour list. Leaves the console colour at 1 on 0.
void draw_editor_legend(Console& console);

}  // namespace murmlix
