#include "murmlix/serial/serial_port.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/error.h"

namespace murmlix {
namespace {

constexpr std::uint64_t kClockStepMs = 55;
// How often a wait looks at the lines and the output queue again.
constexpr std::uint64_t kPollMs = 5;
constexpr std::size_t kTransmitBufferBytes = 512;
// Lets the modem take the last byte before DTR drops.
constexpr int kHangUpPauseMs = 55;
constexpr int kTabWidth = 8;
constexpr unsigned char kEndOfFile = 0x1A;

// Whole clock steps since start_step, times 55 ms.
std::uint64_t elapsed_ms(Env& env, std::uint64_t start_step) {
  return (env.monotonic_ms() / kClockStepMs - start_step) * kClockStepMs;
}

}  // namespace

SerialPort::SerialPort(Env& env, std::string_view device_text)
    : env_(env), settings_(parse_device_text(device_text)), device_(env.open_serial()) {
  device_->configure(settings_.line);
  device_->set_control_lines(true);
  // CTS is not waited for here; the first byte sent waits for it.
  if (settings_.dsr_timeout_ms != 0 && !comes_on(Line::kDsr, settings_.open_wait_ms())) {
    raise(ErrorCode::kDeviceTimeout);
  }
  if (settings_.cd_timeout_ms != 0 && !comes_on(Line::kCd, settings_.open_wait_ms())) {
    raise(ErrorCode::kDeviceTimeout);
  }
}

void SerialPort::send(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (settings_.ascii) {
      send_ascii(byte);
    } else {
      queue(byte);
    }
  }
}

unsigned char SerialPort::receive() {
  for (;;) {
    Received next = device_->try_read();
    switch (next.kind) {
      case Received::Kind::kByte:
      case Received::Kind::kParityError:
        return next.byte;
      case Received::Kind::kLineError:
        raise(ErrorCode::kDeviceIoError);
      case Received::Kind::kBufferOverflow:
        raise(ErrorCode::kCommunicationBufferOverflow);
      case Received::Kind::kNothing:
        if (!caller_on_line()) raise(ErrorCode::kDeviceTimeout);
        // Never past the next clock step, so a caller who hangs up is seen in time.
        device_->wait_for_input(static_cast<int>(kClockStepMs));
        break;
    }
  }
}

void SerialPort::close() {
  if (settings_.ascii) send_ascii(kEndOfFile);
  while (device_->output_queued() > 0 && watched_lines_on()) {
    if (!output_moving()) raise(ErrorCode::kDeviceTimeout);
    device_->pause(kPollMs);
  }
  device_->pause(kHangUpPauseMs);
  // A caller who hung up meanwhile never got all of it, though the line took it.
  if (sent_ && device_->modem_lines().hung_up) raise(ErrorCode::kDeviceTimeout);
  device_->set_control_lines(false);
  device_.reset();
}

bool SerialPort::is_on(Line line) {
  ModemLines lines = device_->modem_lines();
  hung_up_ = lines.hung_up;
  switch (line) {
    case Line::kCts:
      return lines.cts;
    case Line::kDsr:
      return lines.dsr;
    case Line::kCd:
      return lines.cd;
  }
  return false;
}

bool SerialPort::comes_on(Line line, int timeout_ms) {
  if (is_on(line)) return true;
  if (hung_up_) return false;  // nothing to wait for
  const std::uint64_t start_step = env_.monotonic_ms() / kClockStepMs;
  for (;;) {
    const std::uint64_t now = env_.monotonic_ms();
    if (elapsed_ms(env_, start_step) >= static_cast<std::uint64_t>(timeout_ms)) return false;
    // Never past the next step, so a wait ends as soon as the clock reaches its time-out.
    device_->pause(static_cast<int>(std::min(kPollMs, kClockStepMs - now % kClockStepMs)));
    if (is_on(line)) return true;
    if (hung_up_) return false;
  }
}

bool SerialPort::watched_lines_on() {
  return (settings_.cts_timeout_ms == 0 || comes_on(Line::kCts, settings_.cts_timeout_ms)) &&
         caller_on_line();
}

bool SerialPort::caller_on_line() {
  return (settings_.dsr_timeout_ms == 0 || comes_on(Line::kDsr, settings_.dsr_timeout_ms)) &&
         (settings_.cd_timeout_ms == 0 || comes_on(Line::kCd, settings_.cd_timeout_ms));
}

bool SerialPort::output_moving() {
  const std::size_t queued = device_->output_queued();
  if (queued < queued_when_moved_) {
    queued_when_moved_ = queued;
    output_moved_step_ = env_.monotonic_ms() / kClockStepMs;
  }
  return elapsed_ms(env_, output_moved_step_) <
         static_cast<std::uint64_t>(settings_.open_wait_ms());
}

void SerialPort::send_ascii(unsigned char byte) {
  const bool follows_carriage_return = std::exchange(after_carriage_return_, byte == '\r');
  if (byte == '\n' && follows_carriage_return) return;
  if (byte == '\t') {
    do {
      send_ascii(' ');
    } while (column_ % kTabWidth != 0);
    return;
  }
  if (byte == '\r') {
    column_ = 0;
  } else if (byte == '\b') {
    column_ = std::max(column_ - 1, 0);
  } else if (byte >= 0x20) {
    ++column_;
  }
  queue(byte);
}

void SerialPort::queue(unsigned char byte) {
  for (;;) {
    if (!watched_lines_on()) raise(ErrorCode::kDeviceTimeout);
    if (device_->output_queued() < kTransmitBufferBytes && device_->try_write(byte)) {
      // Taken: the wait for the next move starts here, from whatever is queued now.
      output_moved_step_ = env_.monotonic_ms() / kClockStepMs;
      queued_when_moved_ = SIZE_MAX;
      sent_ = true;
      return;
    }
    if (!output_moving()) raise(ErrorCode::kDeviceTimeout);
    device_->pause(kPollMs);
  }
}

}  // namespace murmlix
