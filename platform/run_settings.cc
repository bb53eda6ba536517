/*
 * Turns environment variables into a RunSettings. The line's three values go through choose_com1,
 * which has MURMLIX_COM1's forms taken apart by the parsers above it; a malformed form comes back
 * as kUnusable rather than raising. The terminal's variables are copied without being judged.
 */
#include "platform/run_settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace murmlix {

std::optional<int> descriptor_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never exceeds ten times INT_MAX plus 9 and a long row of
    // digits cannot overflow it.
    if (value > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(value);
}

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

// HOST:PORT, an IPv6 host in brackets; nullopt without a host or with a port outside 1 to 65535.
std::optional<std::pair<std::string, int>> host_and_port(std::string_view text) {
  std::string_view host;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    // With the bracket last, substr gives an empty view, which is refused like any character other
    // than a colon.
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
    host = text.substr(1, close - 1);
    text.remove_prefix(close + 1);
  } else {
    // The first colon ends the host, so an IPv6 address without brackets is refused: fe80::1:23
    // leaves ":1:23" as the port, which is not all digits.
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    text.remove_prefix(colon == std::string_view::npos ? text.size() : colon);
  }
  // text is now empty or starts at the colon: "[::1]:23" has left ":23". The min keeps substr from
  // throwing on an empty text, which then yields no port.
  const std::optional<int> port =
      descriptor_number(text.substr(std::min<std::size_t>(1, text.size())));
  if (host.empty() || !port || *port < 1 || *port > 65535) return std::nullopt;
  return std::pair(std::string(host), *port);
}

Com1Choice named_com1(std::string_view named) {
  using Kind = Com1Choice::Kind;
  if (named == "stdio") return {Kind::kStandardStreams, {}};
  const bool telnet = named.starts_with("telnet:fd:") || named.starts_with("telnet:tcp:");
  // Drops "telnet:" alone, leaving "fd:" or "tcp:" for the tests below. Any other name starting
  // with "telnet:" is kept whole as a device path.
  if (telnet) named.remove_prefix(7);
  if (named.starts_with("tcp:")) {
    const auto address = host_and_port(named.substr(4));
    if (!address) return {Kind::kUnusable, {}};
    return {
        .kind = Kind::kDoorPort, .path = address->first, .telnet = telnet, .port = address->second};
  }
  if (!named.starts_with("fd:")) return {Kind::kDevice, std::string(named)};
  const std::optional<int> descriptor = descriptor_number(named.substr(3));
  if (!descriptor) return {Kind::kUnusable, {}};
  return {Kind::kDescriptor, "", *descriptor, telnet};
}

}  // namespace

Com1Choice choose_com1(const char* door32, const char* com1, const char* telnet) {
  using Kind = Com1Choice::Kind;
  Com1Choice choice;
  if (door32 != nullptr) {
    // MURMLIX_COM1 is not even parsed here, so a malformed one does no harm beside a drop file.
    choice = {Kind::kDropFile, door32, -1, std::nullopt};
  } else if (com1 != nullptr) {
    choice = named_com1(com1);
  }
  if (telnet == nullptr) return choice;
  // A misspelt answer fails as a misspelt line does: a guess either way garbles every FFh.
  const std::string_view answer = telnet;
  if (answer != "yes" && answer != "no") return {Kind::kUnusable, {}};
  choice.telnet = answer == "yes";
  return choice;
}

// board_directory is not given a value here and keeps its default, the current directory.
RunSettings read_run_settings() {
  return {choose_com1(std::getenv("MURMLIX_DOOR32"), std::getenv("MURMLIX_COM1"),
                      std::getenv("MURMLIX_TELNET")),
          {variable("TERM"), variable("COLORTERM"), variable("LC_ALL"), variable("LC_CTYPE"),
           variable("LANG")}};
}

}  // namespace murmlix
