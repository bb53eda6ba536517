// The device text that opens COM1: "COM1:" then speed, parity, data bits, stop bits and options.
#pragma once

#include <algorithm>
#include <string_view>

#include "common/serial_device.h"

namespace murmlix {

struct PortSettings {
  LineSettings line;
  // How long each line may stay off before a send fails; 0: the line is not watched.
  int cts_timeout_ms = 1000;
  int dsr_timeout_ms = 1000;
  int cd_timeout_ms = 0;
  bool ascii = false;  // ASCII mode: tabs expanded, LF after CR dropped, 1Ah sent at close

  // How long opening waits for DSR and for CD.
  int open_wait_ms() const { return 10 * std::max(cd_timeout_ms, dsr_timeout_ms); }
  bool operator==(const PortSettings&) const = default;
};

// "COM1:" in any letter case, then comma-separated fields: speed, parity letter (N O E M S),
// data bits (5 to 8), stop bits (1, 1.5, 2), each empty for its default, then the options
// CS<ms>, CD<ms> and ASC. Blanks and tabs inside a field do not count. Bad file name for any
// other text.
PortSettings parse_device_text(std::string_view text);

}  // namespace murmlix
