// How the graphics picture's 16 palette colours reach a terminal: as 24-bit colours, through the
// terminal's own palette redefined (so a fade changes no cell), or as the nearest of the colours
// it has.
#pragma once

#include <cstdint>

#include "common/graphics_screen.h"
#include "common/terminal_capabilities.h"
#include "terminal/painter.h"

namespace murmlix {

enum class PictureColours { kTrueColour, kOwnPalette, kNearest };

// 24-bit colour where there is some; else the terminal's palette where it can be redefined and
// put back (oc); else the nearest colours.
PictureColours picture_colours_for(const TerminalCapabilities& capabilities);

// A 6-bit palette colour on the 8-bit scale, rounded: 0 -> 0, 21 -> 85, 63 -> 255.
TerminalColour true_colour(PaletteColour colour);

// The nearest of the colours a terminal of that many colours has: the 6 x 6 x 6 cube and the
// grey ramp of 256-colour terminals, else the 16 ANSI colours (bright ones as 8 to 15).
TerminalColour nearest_colour(PaletteColour colour, int colours);

// A 6-bit component on terminfo's scale of 0 to 1000, rounded.
int per_mille(int component);

}  // namespace murmlix
