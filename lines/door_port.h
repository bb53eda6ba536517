// COM1 on the board's door port: a board that hands its door no descriptor listens on a port
// of its own, and the door connects to it and is the caller's line through that connection.
#pragma once

#include <memory>
#include <string>

#include "common/serial_device.h"

namespace murmlix {

// How long a connection may take before the port counts as missing.
inline constexpr int kDoorPortConnectMs = 5000;

// Connects to host (an address or a name the resolver knows) at port, trying each address it
// has until one takes the connection within kDoorPortConnectMs in all; Device unavailable when
// none does. The connection is a socket line (telnet when asked) that the door owns: it is
// closed when the line goes, after the port logic has seen the queued bytes out; the board's
// listener is never touched.
std::unique_ptr<SerialDevice> open_door_port(const std::string& host, int port, bool telnet);

}  // namespace murmlix
