/*
 * Turns environment variables into a RunSettings value. read_run_settings hands the two line
 * variables to choose_com1, which does no reading of its own and so can be tested with plain
 * strings, and copies the terminal's variables as they are.
 */
#include "platform/run_settings.h"

#include <climits>
#include <cstdlib>

namespace murmlix {

std::optional<int> descriptor_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never grows far enough to overflow: 99999999999 is
    // refused at its tenth digit.
    if (value > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(value);
}

Com1Choice choose_com1(const char* door32, const char* com1) {
  using Kind = Com1Choice::Kind;
  // Only nullptr counts as unset: an empty value still chooses the drop file, with an empty path.
  if (door32 != nullptr) return {Kind::kDropFile, door32};
  if (com1 == nullptr) return {};
  std::string_view named = com1;
  if (named == "stdio") return {Kind::kStandardStreams, {}};
  const bool telnet = named.starts_with("telnet:fd:");
  // Drops "telnet:" alone, so telnet:fd:5 goes on as fd:5 through the same checks.
  if (telnet) named.remove_prefix(7);
  if (!named.starts_with("fd:")) return {Kind::kDevice, com1};
  const std::optional<int> descriptor = descriptor_number(named.substr(3));
  if (!descriptor) return {Kind::kUnusable, {}};
  return {Kind::kDescriptor, "", *descriptor, telnet};
}

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace

RunSettings read_run_settings() {
  return {choose_com1(std::getenv("MURMLIX_DOOR32"), std::getenv("MURMLIX_COM1")),
          {variable("TERM"), variable("COLORTERM"), variable("LC_ALL"), variable("LC_CTYPE"),
           variable("LANG")}};
}

}  // namespace murmlix
