// The serial port options: C1 sends a rumor to the caller's modem, E takes one input item from
// the caller. Both end the program.
#pragma once

#include "murmlix/context.h"

namespace murmlix {

// Installs the serial handler, then sends a random rumor over COM1 in ASCII mode.
void modem_send(Context& run);

// Reads one input item from COM1 and drops it.
void serial_input(Context& run);

}  // namespace murmlix
