// For tests that need a word the option table does not have: a hard-coded one would silently
// become an option's the day a row takes it.
#pragma once

#include <algorithm>
#include <string>

#include "murmlix/options.h"

namespace murmlix::test {

// A word of the shape of an option (upper-case letters, as option_word leaves them) that no row
// of the table has.
inline std::string unknown_option_word() {
  std::string word = "X";
  const auto taken = [&] {
    return std::ranges::any_of(options(),
                               [&](const Option& option) { return option.word == word; });
  };
  while (taken()) word += 'X';
  return word;
}

}  // namespace murmlix::test
