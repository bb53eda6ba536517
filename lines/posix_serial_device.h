// COM1 on a Linux tty: a UART, a USB adapter, or the pseudo-terminal a BBS hands to a door.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "common/serial_device.h"

namespace murmlix {

// Opens the tty at path. Device unavailable when it is missing or not a tty. A tty without
// modem-control lines (a pseudo-terminal) is a link whose lines are always on. Closing puts its
// settings back as they were at open, so a console or a door's caller gets the tty back as it was.
std::unique_ptr<SerialDevice> open_posix_serial_device(const std::string& path);

// COM1 on a terminal the door inherited (a drop file's serial handle, the standard streams, a
// descriptor by number): read from input, written to output, two descriptors of one tty or the
// same one. Its settings are applied and put back as for a path, also on an ending signal, but
// the board keeps its caller: DTR never dropped, the descriptors neither closed nor flagged,
// output the board queued never discarded. Device unavailable when input is no tty.
std::unique_ptr<SerialDevice> open_inherited_terminal(int input, int output);

// Raw bytes both ways at the settings' speed and character format; framing, parity and break
// errors marked in the stream (0FFh 00h byte, a real 0FFh doubled). No flow control by the
// kernel and CLOCAL: the port watches CTS and CD itself, and a CD drop cannot hang the tty up
// under it.
void set_line_termios(termios& t, const LineSettings& settings);

// The receive-error counters a UART driver keeps (TIOCGICOUNT).
struct ReceiveErrorCounts {
  int framing = 0;
  int breaks = 0;
  int overruns = 0;
  int buffer_overruns = 0;
};

// The kernel marks a byte that came with a framing, parity or break error in the stream, the
// same way for all three; the counters tell them apart. This judges each byte read.
class ReceiveErrorWatch {
 public:
  // start: the counters at open, nullopt when the driver keeps none.
  ReceiveErrorWatch(std::optional<ReceiveErrorCounts> start, bool parity_checked)
      : last_(start), parity_checked_(parity_checked) {}

  // What a byte read means, given the counters just after reading it.
  Received judge(unsigned char byte, bool marked, const std::optional<ReceiveErrorCounts>& now);

  bool has_counters() const { return last_.has_value(); }

 private:
  std::optional<ReceiveErrorCounts> last_;
  bool parity_checked_;
};

}  // namespace murmlix
