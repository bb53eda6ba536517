/*
 * Builds the banner from a picture drawn with '#', turning each '#' into the CP437 full block and
 * leaving the blanks as they are. The conversion runs on the first call only; later calls get a
 * reference to the same finished lines.
 */
#include "murmlix/credits/banner.h"

#include <string_view>

namespace murmlix {
namespace {

constexpr char kBlock = '\xDB';

// '#' stands for a block, so the letters can be read here.
constexpr std::string_view kPicture[kBannerLines] = {
    "       ##################   ####### #######   ############    #######   ###",
    "       ##################   ####### #######   #############   #######  ###",
    "       ##################   ####### #######   #############   ####### ###",
    "                  #######    #############    #######   ###   ##########",
    "               #######        ###########     #############   #########",
    "             #######            #######       #############   ########",
    "          #######               #######       ############    #########",
    "       #######                  #######       ####### ###     ##########",
    "       ##################       #######       #######  ###    ####### ###",
    "       ##################       #######       #######   ###   #######  ###",
    "       ##################       #######       #######   ###   #######   ###",
};

}  // namespace

const std::array<std::string, kBannerLines>& banner_lines() {
  // A function-local static is initialised once, even when several threads call, and lives until
  // the program ends, so a caller may keep the reference.
  static const std::array<std::string, kBannerLines> lines = [] {
    std::array<std::string, kBannerLines> blocks;
    for (int line = 0; line < kBannerLines; ++line) {
      blocks[line] = kPicture[line];
      // One character replaces one, so the line keeps its length and columns.
      for (char& c : blocks[line]) {
        if (c == '#') c = kBlock;
      }
    }
    return blocks;
  }();
  return lines;
}

}  // namespace murmlix
