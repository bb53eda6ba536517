// Writes a manual page with its ENVIRONMENT entries taken from the tables the programs read their
// settings and COM1's lines by, so the page names every variable and every kind of line:
//
//   environment_section murmlix|brisko CONFIGURED_PAGE OUTPUT
//
// The line of the page that is kMark alone is replaced by the entries.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "lines/com1_line.h"
#include "process/run_settings.h"

namespace {

constexpr std::string_view kMark = ".\\\" The entries of the settings and of COM1's lines.";

std::string entries(std::string_view program) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: environment_section murmlix|brisko CONFIGURED_PAGE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[2]);
  std::ostringstream page;
  bool marked = false;
  for (std::string line; std::getline(in, line);) {
    if (line == kMark) {
      page << entries(argv[1]);
      marked = true;
    } else {
      page << line << '\n';
    }
  }
  if (!in.eof() || !marked) {
    std::cerr << argv[2] << ": no line \"" << kMark << "\"\n";
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << page.str();
  return out.good() ? 0 : 1;
}
