// The file a board shows its callers: murmlix.ans.
#pragma once

#include <string_view>

#include "common/env.h"

namespace murmlix {

// Replaces murmlix.ans with an empty line and the rumor text, nothing after it.
void write_rumor_output(Env& env, std::string_view text);

}  // namespace murmlix
