// The option words of murmlix, in the order the dispatcher compares them: the feature each runs,
// whether it comes back for the closing banner, the board's files it reads and may write, and its
// entry in the manual page. Whatever needs "every option" (the dispatcher, the manual page and the
// bash completion, which man/option_lists.cc writes from it at build time, the end-to-end tests)
// takes it from here.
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
  // The manual page lists the words in the order its readers know, not the dispatcher's: by this
  // place, from 0.
  int page_place;
  std::string_view manual;  // the page's entry below the word as its heading, in troff
};

std::span<const Option> options();

}  // namespace murmlix
