// The version murmlix names in its banners and its listing.
#pragma once

#include <string_view>

namespace murmlix {

// "v2.3" and the CP437 sharp s, the beta sign.
inline constexpr std::string_view kVersion = "v2.3\xE1";

}  // namespace murmlix
