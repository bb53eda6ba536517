// The option words of murmlix, in the order the dispatcher compares them: the feature each runs,
// whether it comes back for the closing banner, and the board's files it reads and may write.
// Whatever needs "every option" (the dispatcher, the bash completion and the manual page through
// a test, the end-to-end tests) takes it from here.
#pragma once

#include <span>
#include <string_view>

#include "murmlix/context.h"
#include "store/board_files.h"

namespace murmlix {

struct Option {
  std::string_view word;
  std::string_view does;  // in a few words, for whatever names the option to a person
  bool comes_back;        // the closing banner follows; every other feature ends the run itself
  BoardFiles reads;       // a reader creates a missing data file empty
  BoardFiles writes;
  void (*feature)(Context&);
};

std::span<const Option> options();

}  // namespace murmlix
