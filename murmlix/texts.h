// The fixed texts murmlix shows and writes.
#pragma once

#include <string_view>

namespace murmlix {

// "v2.3" and the CP437 sharp s, the beta sign.
inline constexpr std::string_view kVersion = "v2.3\xE1";

inline constexpr std::string_view kMainHandlerLine =
    "Something isn't set right or something fucked up.";

}  // namespace murmlix
