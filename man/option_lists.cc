// Writes what shows murmlix's option words to a person from the option table, so the manual page
// and the bash completion offer every word the dispatcher knows, and only those:
//
//   option_lists page CONFIGURED_PAGE OUTPUT    the SYNOPSIS's words and the OPTIONS' entries
//   option_lists completion TEMPLATE OUTPUT     the words the completion offers
//
// Each replaces its marks in the input; an input without them is refused.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "murmlix/options.h"

namespace {

using Replacements = std::vector<std::pair<std::string_view, std::string>>;

std::vector<murmlix::Option> in_page_order() {
  std::vector<murmlix::Option> rows(murmlix::options().begin(), murmlix::options().end());
  std::ranges::stable_sort(rows, {}, &murmlix::Option::page_place);
  return rows;
}

std::string joined_words(std::string_view separator) {
  std::string words;
  for (const murmlix::Option& option : in_page_order()) {
    if (!words.empty()) words += separator;
    words += option.word;
  }
  return words;
}

Replacements page() {
  std::string entries;
  for (const murmlix::Option& option : in_page_order()) {
    entries.append(".TP\n.B ").append(option.word).append("\n");
    entries.append(option.manual).append("\n");
  }
  return {{".\\\" The synopsis of the option words.\n", ".RB [ " + joined_words(" | ") + " ]\n"},
          {".\\\" The entries of the option words.\n", entries}};
}

Replacements completion() { return {{"@OPTION_WORDS@", joined_words(" ")}}; }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc == 4 ? argv[1] : "";
  if (kind != "page" && kind != "completion") {
    std::cerr << "usage: option_lists page|completion INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << argv[2] << ": cannot be read\n";
    return 1;
  }
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  for (const auto& [mark, replacement] : kind == "page" ? page() : completion()) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) {
      std::cerr << argv[2] << ": no \"" << mark << "\"\n";
      return 1;
    }
    text.replace(at, mark.size(), replacement);
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
