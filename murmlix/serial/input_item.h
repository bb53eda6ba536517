// One input item as a caller sends it over the line, read and never echoed.
#pragma once

#include <string>

#include "murmlix/serial/serial_port.h"

namespace murmlix {

// Skips leading blanks. A quoted item runs to the next double quote, commas and CRs included.
// Any other runs to the first comma or CR: LF and NUL are dropped, and a CR right after an LF
// does not end it. Reads nothing past the item's end.
std::string read_input_item(SerialPort& port);

}  // namespace murmlix
