// Writes the text that shows a person murmlix's option words, settings and kinds of COM1 line,
// from the tables the programs themselves run on, so the manual pages and the bash completion
// name every word, variable and line the programs know, and only those:
//
//   generated_text page murmlix|brisko CONFIGURED_PAGE OUTPUT
//       murmlix's SYNOPSIS words and OPTIONS entries, and either page's ENVIRONMENT entries
//   generated_text completion TEMPLATE OUTPUT
//       the words bash completes
//
// Each replaces its marks in the input; an input without one of them is refused.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/com1_line.h"
#include "murmlix/options.h"
#include "process/run_settings.h"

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

std::string option_entries() {
  std::string entries;
  for (const murmlix::Option& option : in_page_order()) {
    entries.append(".TP\n.B ").append(option.word).append("\n");
    entries.append(option.manual).append("\n");
  }
  return entries;
}

std::string environment_entries(std::string_view program) {
  std::string text;
  const auto add = [&](std::string_view entry) {
    if (!entry.empty()) text.append(".TP\n").append(entry);
  };
  for (const murmlix::Setting& setting : murmlix::settings()) {
    add(program == "brisko" ? setting.brisko_manual : setting.murmlix_manual);
    if (program == "brisko") continue;
    for (const murmlix::Com1Kind& kind : murmlix::com1_kinds()) {
      if (kind.variable == setting.name) add(kind.manual);
    }
  }
  return text;
}

Replacements page(std::string_view program) {
  Replacements marks;
  if (program == "murmlix") {
    marks.emplace_back(".\\\" The synopsis of the option words.\n",
                       ".RB [ " + joined_words(" | ") + " ]\n");
    marks.emplace_back(".\\\" The entries of the option words.\n", option_entries());
  }
  marks.emplace_back(".\\\" The entries of the settings and of COM1's lines.\n",
                     environment_entries(program));
  return marks;
}

Replacements completion() { return {{"@OPTION_WORDS@", joined_words(" ")}}; }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view kind = argc > 1 ? argv[1] : "";
  const bool is_page =
      kind == "page" && argc == 5 &&
      (std::string_view(argv[2]) == "murmlix" || std::string_view(argv[2]) == "brisko");
  if (!is_page && !(kind == "completion" && argc == 4)) {
    std::cerr << "usage: generated_text page murmlix|brisko CONFIGURED_PAGE OUTPUT\n"
                 "       generated_text completion TEMPLATE OUTPUT\n";
    return 2;
  }
  const char* input = argv[argc - 2];
  const char* output = argv[argc - 1];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  for (const auto& [mark, replacement] : is_page ? page(argv[2]) : completion()) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) {
      std::cerr << input << ": no \"" << mark.substr(0, mark.find('\n')) << "\"\n";
      return 1;
    }
    text.replace(at, mark.size(), replacement);
  }
  std::ofstream out(output, std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
