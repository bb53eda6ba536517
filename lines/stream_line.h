// COM1 on the door's standard streams when they are pipes or files, as a board that runs its
// doors on pipes joins them to the caller.
#pragma once

#include <memory>

#include "common/serial_device.h"

namespace murmlix {

// Reads from input and writes to output as they are: no line settings, all 8 bits of a byte
// kept, the descriptors neither closed nor flagged. The lines count as on until the input's
// writer is gone and nothing is left to read, or the output's reader is gone; then DSR and CD
// are off for good: hung up. An input on /dev/null or a file has no writer to lose. What a pipe
// took is gone out; a full one takes nothing more, so a reader that stops reading stops the output.
std::unique_ptr<SerialDevice> open_stream_line(int input, int output);

}  // namespace murmlix
