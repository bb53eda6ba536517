// The credits, option "K": on the graphics picture the BBS name fades in in red, the credit line
// with the BBS phone number lights up in blue from its ends inwards, "Press any Key" waits for a
// key, and everything fades out. All is drawn once; every change after that is a palette change.
#pragma once

#include "common/graphics_screen.h"
#include "murmlix/context.h"

namespace murmlix {

// Leaves the picture faded out, not black: the program ends after it, with no closing banner.
void show_credits(Context& run);
// The same on a given picture, so that what happens on it can be followed.
void show_credits(Context& run, GraphicsScreen& screen);

}  // namespace murmlix
