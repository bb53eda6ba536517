// brisko's failure report as it reaches a pipe: "\n<message> in module BRISKO   at address
// SSSS:OOOO\n", the address in upper-case hexadecimal.
#pragma once

#include <string>
#include <string_view>

namespace murmlix::test {

inline bool is_brisko_report(std::string_view out, std::string_view message) {
  const std::string head = "\n" + std::string(message) + " in module BRISKO   at address ";
  if (out.size() != head.size() + 10 || !out.starts_with(head) || !out.ends_with("\n")) {
    return false;
  }
  const std::string_view address = out.substr(head.size(), 9);
  return address[4] == ':' && address.find_first_not_of("0123456789ABCDEF:") == std::string::npos &&
         address.find(':', 5) == std::string::npos;
}

}  // namespace murmlix::test
