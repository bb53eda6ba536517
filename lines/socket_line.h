// COM1 on a connected stream socket the door inherited: a caller on a telnet board, by a
// DOOR32.SYS file, the standard streams or a descriptor's number.
#pragma once

#include <memory>

#include "common/serial_device.h"

namespace murmlix {

// Reads from input and writes to output, one socket or two descriptors of it. The socket has
// no modem lines: they count as on until the caller closes, shuts down or resets the connection
// (once what it sent before is read), and then DSR and CD are off for good: hung up. No line
// settings apply: no speed, no pacing, and all 8 bits of a byte kept (a caller's UTF-8 character
// must not end an item on a 8Dh byte). Never a SIGPIPE; the board keeps its caller: the socket is
// neither shut down nor closed nor flagged.
//
// With telnet, the socket speaks the telnet protocol as the board negotiated it, through Debian's
// libtelnet (Device unavailable when that is not installed): an FFh sent is
// doubled, the caller's commands and negotiations are read and dropped (the door answers none
// and starts none, so what the board agreed stays agreed), and the NUL or LF after a caller's
// CR is read with it.
std::unique_ptr<SerialDevice> open_socket_line(int input, int output, bool telnet);

}  // namespace murmlix
