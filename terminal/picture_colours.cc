/*
 * Converts 6-bit palette components to the scales a terminal takes, in integer arithmetic.
 * nearest_colour first brings a colour to the 8-bit scale of the tables here, then picks the entry
 * with the smallest squared distance. The functions keep no state, so a colour gets the same
 * answer in each frame.
 */
#include "terminal/picture_colours.h"

#include <array>
#include <climits>
#include <cstdlib>

namespace murmlix {
namespace {

struct Rgb {
  int red;
  int green;
  int blue;
};

constexpr int kMax = GraphicsScreen::kMaxComponent;

// The usual values of the 16 ANSI colours, in ANSI order.
constexpr std::array<Rgb, 16> kAnsiColours = {{{0, 0, 0},
                                               {170, 0, 0},
                                               {0, 170, 0},
                                               {170, 85, 0},
                                               {0, 0, 170},
                                               {170, 0, 170},
                                               {0, 170, 170},
                                               {170, 170, 170},
                                               {85, 85, 85},
                                               {255, 85, 85},
                                               {85, 255, 85},
                                               {255, 255, 85},
                                               {85, 85, 255},
                                               {255, 85, 255},
                                               {85, 255, 255},
                                               {255, 255, 255}}};
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kGreySteps = 24;

// Adding half the divisor before dividing rounds to the nearest: 21 gives (5355 + 31) / 63 = 85.
int eight_bit(int component) { return (component * 255 + kMax / 2) / kMax; }

int distance(const Rgb& a, const Rgb& b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and gives level 1, which is 95.
int nearest_cube_level(int value) {
  int best = 0;
  for (int level = 1; level < static_cast<int>(kCubeLevels.size()); ++level) {
    if (std::abs(kCubeLevels[level] - value) < std::abs(kCubeLevels[best] - value)) best = level;
  }
  return best;
}

// The squared distance is a sum over the components, so the nearest level of each gives the
// nearest cube colour. Greys need the ramp as well: {85, 85, 85} gets cube number 59 at distance
// 300, then ramp step 8, grey 88, at distance 27, so the result is 240.
int nearest_of_256(const Rgb& wanted) {
  const int red = nearest_cube_level(wanted.red);
  const int green = nearest_cube_level(wanted.green);
  const int blue = nearest_cube_level(wanted.blue);
  int best = kCubeStart + 36 * red + 6 * green + blue;
  int best_distance = distance(wanted, {kCubeLevels[red], kCubeLevels[green], kCubeLevels[blue]});
  for (int step = 0; step < kGreySteps; ++step) {
    const int grey = 8 + 10 * step;
    const int grey_distance = distance(wanted, {grey, grey, grey});
    // On a tie the cube colour stays, and among greys the darker one.
    if (grey_distance < best_distance) {
      best = kGreyStart + step;
      best_distance = grey_distance;
    }
  }
  return best;
}

// Equal distances keep the lower number, as the comparison is strict.
int nearest_of_16(const Rgb& wanted) {
  int best = 0;
  int best_distance = INT_MAX;
  for (int number = 0; number < static_cast<int>(kAnsiColours.size()); ++number) {
    const int d = distance(wanted, kAnsiColours[number]);
    if (d < best_distance) {
      best = number;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

PictureColours picture_colours_for(const TerminalCapabilities& capabilities) {
  if (capabilities.true_colour) return PictureColours::kTrueColour;
  // Only a palette that can be put back: left changed, it would colour the shell's text after.
  if (capabilities.set_palette && !capabilities.reset_palette.empty()) {
    return PictureColours::kOwnPalette;
  }
  return PictureColours::kNearest;
}

TerminalColour true_colour(PaletteColour colour) {
  return TerminalColour::rgb(static_cast<std::uint8_t>(eight_bit(colour.red)),
                             static_cast<std::uint8_t>(eight_bit(colour.green)),
                             static_cast<std::uint8_t>(eight_bit(colour.blue)));
}

TerminalColour nearest_colour(PaletteColour colour, int colours) {
  const Rgb wanted{eight_bit(colour.red), eight_bit(colour.green), eight_bit(colour.blue)};
  // Any count below 256 gives 0 to 15, even on 8 colours: there Painter's pen_for lowers 8 to 15
  // to the base colour, with bold for a foreground where the terminal has it.
  return TerminalColour::numbered(colours >= 256 ? nearest_of_256(wanted) : nearest_of_16(wanted));
}

// Rounded as in eight_bit: 32 gives (32000 + 31) / 63 = 508.
int per_mille(int component) { return (component * 1000 + kMax / 2) / kMax; }

}  // namespace murmlix
