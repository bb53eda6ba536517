// COM1 opened as a device text describes it: the waits for the modem lines, the transmit buffer
// and the ASCII-mode output. Time-outs count on a clock that moves in 55 ms steps: a wait fails
// once the whole steps elapsed, times 55 ms, reach the time-out. A caller who stops reading or
// hangs up never holds the node: output that makes no progress for the open wait, and DSR or CD
// (those watched) off past its time-out while a byte is awaited, are a Device timeout. A link
// that has hung up (a socket or stream whose caller has gone) is not waited for: its DSR and CD
// fail at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/env.h"
#include "murmlix/serial/device_text.h"

namespace murmlix {

class SerialPort {
 public:
  // Parses the text (Bad file name), opens COM1, raises DTR and RTS, then waits for DSR and CD
  // (those watched) for the open wait each: Device timeout.
  SerialPort(Env& env, std::string_view device_text);
  // When not closed: gives the port back at once and silently, unsent bytes dropped. This is
  // what runs while a failure unwinds, so it never reports a second one.
  ~SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Queues each byte once the watched lines are on (Device timeout when one stays off past
  // its time-out, or when the line takes nothing for the open wait); in ASCII mode after the
  // output rules.
  void send(std::string_view bytes);
  // Waits for the next byte without limit while the caller stays on the line. Device I/O error
  // on a line error, Communication-buffer overflow on a full receive buffer; parity errors are
  // let through.
  unsigned char receive();
  // Sends 1Ah in ASCII mode, lets the queued bytes go out while the lines stay on and the line
  // takes them, then drops DTR and RTS and gives the port back. The port is unusable afterwards.
  // Device timeout when anything was sent and the link has hung up by then.
  void close();

 private:
  enum class Line { kCts, kDsr, kCd };

  bool is_on(Line line);
  // Waits up to timeout_ms for the line; false when it stayed off.
  bool comes_on(Line line, int timeout_ms);
  // Each watched line, each within its own time-out.
  bool watched_lines_on();
  // DSR and CD, those watched, each within its own time-out: the caller is still there.
  bool caller_on_line();
  // False once the queued bytes have not moved for the open wait.
  bool output_moving();
  void send_ascii(unsigned char byte);
  void queue(unsigned char byte);

  Env& env_;
  PortSettings settings_;
  std::unique_ptr<SerialDevice> device_;
  int column_ = 0;  // for tabs: bytes of 20h or more since the last CR, less backspaces
  bool after_carriage_return_ = false;
  // When the output last moved (a byte taken, or the queue shorter), and the queue then.
  std::uint64_t output_moved_step_ = 0;
  std::size_t queued_when_moved_ = SIZE_MAX;
  bool sent_ = false;     // a byte was queued
  bool hung_up_ = false;  // as the lines were last read: the link is gone for good
};

}  // namespace murmlix
