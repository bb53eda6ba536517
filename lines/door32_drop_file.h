// The DOOR32.SYS drop file a board writes for a door: line 1 the connection type (0 local,
// 1 serial, 2 telnet), line 2 the number of the descriptor the door inherits for it. The lines
// after those say nothing COM1 needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace murmlix {

struct DoorConnection {
  enum class Type { kLocal, kSerial, kTelnet };
  Type type = Type::kLocal;
  int descriptor = -1;
  bool operator==(const DoorConnection&) const = default;
};

// From the start of the file: nullopt when line 1 or 2 is not a number, or line 1 is no type.
// CR LF or LF line ends, blanks around a number and a last line without an end read the same.
std::optional<DoorConnection> parse_door32(std::string_view text);

// Reads the file at path only as far as its first two lines, and never writes it. nullopt as
// for parse_door32, and when it is missing, unreadable or no regular file.
std::optional<DoorConnection> read_door32(const std::string& path);

}  // namespace murmlix
