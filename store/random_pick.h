// The two procedures every random-rumor feature shares.
#pragma once

#include <string>
#include <string_view>

#include "common/env.h"
#include "common/number.h"

namespace murmlix {

inline constexpr std::string_view kRumorOutputName = "murmlix.ans";

// k = floor(r * n) + 1 for the first random value after seeding with the time of day.
Single pick_rumor_number(Single count, Single seed);

// Reads the count and the text of a randomly chosen rumor under the readers' sharing mode.
std::string random_pick(Env& env);

// Replaces murmlix.ans with an empty line and the rumor text, nothing after it.
void write_rumor_output(Env& env, std::string_view text);

}  // namespace murmlix
