// The files of a board's rumors directory, as DOS spells them; every lookup ignores case.
#pragma once

#include <string_view>

namespace murmlix {

inline constexpr std::string_view kDataFileName = "MURMLIX.DAT";
inline constexpr std::string_view kRumorOutputName = "murmlix.ans";
inline constexpr std::string_view kListingName = "murmlixs.ans";

}  // namespace murmlix
