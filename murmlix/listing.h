// Option L: every rumor, numbered, into murmlixs.ans.
#pragma once

#include <string_view>

#include "murmlix/context.h"

namespace murmlix {

inline constexpr std::string_view kListingName = "murmlixs.ans";

void write_rumor_listing(Context& run);

}  // namespace murmlix
