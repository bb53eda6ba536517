// Every parameter of every SGR sequence (ESC [ ... m) in what a program wrote, to check that
// nothing a terminal lacks was sent.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace murmlix::test {

inline std::vector<int> sgr_parameters(std::string_view bytes) {
  std::vector<int> parameters;
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", start + 2);
    if (end == std::string_view::npos || bytes[end] != 'm') continue;
    std::string_view list = bytes.substr(start + 2, end - start - 2);
    while (!list.empty()) {
      const std::size_t semicolon = std::min(list.find(';'), list.size());
      parameters.push_back(std::stoi(std::string(list.substr(0, semicolon))));
      list.remove_prefix(std::min(semicolon + 1, list.size()));
    }
  }
  return parameters;
}

}  // namespace murmlix::test
