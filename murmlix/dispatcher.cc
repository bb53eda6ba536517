#include "murmlix/dispatcher.h"

#include "common/ascii.h"
#include "murmlix/options.h"
#include "murmlix/screens.h"

namespace murmlix {

std::string option_word(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return ascii_upper(std::string_view(tail).substr(start, tail.find('\r', start) - start));
}

void dispatch(Context& run, std::string_view word) {
  if (word.empty()) return show_usage(run.console);
  // Every comparison runs, also after a feature that came back: none can match again.
  for (const Option& option : options()) {
    if (option.word != word) continue;
    option.feature(run);
    if (!option.comes_back) return;
  }
  show_closing_banner(run.console);
}

}  // namespace murmlix
