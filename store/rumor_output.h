// The file a board shows its callers: murmlix.ans.
#pragma once

#include <string_view>

#include "common/env.h"

namespace murmlix {

// Replaces murmlix.ans with an empty line and the rumor text, nothing after it.
void write_rumor_output(Env& env, std::string_view text);

// Removes what killed writers of murmlix.ans and murmlixs.ans left, also those of earlier
// versions, which a logon does not look for.
void remove_output_leftovers(Env& env);

}  // namespace murmlix
