// Start-up of murmlix: the option word and the feature it selects.
#pragma once

#include <string>
#include <string_view>

#include "murmlix/context.h"

namespace murmlix {

// The command tail (arguments joined by single blanks) without leading blanks, cut at a
// carriage return, letters a to z upper-cased.
std::string option_word(int argc, const char* const* argv);

// Runs the feature the word selects (the option table's, in its order), then the closing banner
// for those that come back and for a word that selects none.
void dispatch(Context& run, std::string_view word);

}  // namespace murmlix
