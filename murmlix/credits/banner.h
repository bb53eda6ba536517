// The BBS name, ZYRK, in block letters of the full block (CP437 0xDB): 11 lines, each from
// column 8 and ending at its last block. The letters stand in the columns 8-25, 29-43, 47-59
// and 63-75; their main strokes are 7 blocks wide and their bars 3 lines high.
#pragma once

#include <array>
#include <string>

namespace murmlix {

inline constexpr int kBannerLines = 11;

const std::array<std::string, kBannerLines>& banner_lines();

}  // namespace murmlix
