// A serial port as the port logic drives it: line settings, the modem-control lines, one byte
// at a time each way, and the waits. It never blocks except in wait_for_input() and pause().
// Besides a port, COM1 may be a line the door inherits (a socket, the standard streams): the
// same seam, with the modem lines as such a line has them.
#pragma once

#include <cstddef>

namespace murmlix {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };

struct LineSettings {
  int speed = 300;  // bit/s
  Parity parity = Parity::kEven;
  int data_bits = 7;
  StopBits stop_bits = StopBits::kOne;
  bool operator==(const LineSettings&) const = default;
};

// The lines the other end drives. A link without modem-control lines has them all on; one that
// the other end has closed or reset has DSR and CD off, and hung up: they never come back on.
struct ModemLines {
  bool cts = true;
  bool dsr = true;
  bool cd = true;
  bool hung_up = false;
};

// One receive step: a byte, a byte that came with a parity error, or a line condition.
struct Received {
  enum class Kind { kNothing, kByte, kParityError, kLineError, kBufferOverflow };
  Kind kind = Kind::kNothing;
  unsigned char byte = 0;
};

class SerialDevice {
 public:
  // Gives the line back at once. A port it opened: DTR and RTS dropped, bytes not yet sent
  // discarded. A line the door inherited stays connected, for the board to go on with.
  virtual ~SerialDevice() = default;

  virtual void configure(const LineSettings& settings) = 0;
  // Raises or drops DTR and RTS together.
  virtual void set_control_lines(bool on) = 0;
  virtual ModemLines modem_lines() = 0;

  // Bytes accepted but not yet gone out on the line.
  virtual std::size_t output_queued() = 0;
  // Queues one byte; false when the device takes none just now.
  virtual bool try_write(unsigned char byte) = 0;

  // What has arrived, kind kNothing when nothing has.
  virtual Received try_read() = 0;
  // Blocks until try_read() may have something, for at most timeout_ms.
  virtual void wait_for_input(int timeout_ms) = 0;

  // Sleeps; the port logic polls the lines and the output queue between pauses.
  virtual void pause(int milliseconds) = 0;
};

}  // namespace murmlix
