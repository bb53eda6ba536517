// A serial link for unit tests. The port drives a FakeSerialDevice; the other end of the link is
// a FakeSerialLink, which the test scripts and inspects. Pauses advance the fake env's clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/serial_device.h"

namespace murmlix::test {

struct FakeSerialLink {
  ModemLines lines;  // as the other end drives them
  std::optional<LineSettings> settings;
  bool control_lines = false;  // DTR and RTS
  bool released = false;       // the device was given back

  std::string written;  // every byte the port queued, in order
  // Unset: queued bytes go out at once. Set: that many go out at each pause.
  std::optional<std::size_t> sent_per_pause;
  std::size_t unsent = 0;  // the last of the written bytes, not yet gone out
  std::size_t most_unsent = 0;
  std::size_t discarded = 0;  // unsent when the device was given back

  // What the other end sends; kNothing entries make the port wait for input once.
  std::deque<Received> arriving;

  // Scripts the other end, e.g. CTS dropping after some bytes or coming back after a while.
  std::function<void()> after_write;
  std::function<void()> after_pause;
};

class FakeSerialDevice : public SerialDevice {
 public:
  FakeSerialDevice(FakeSerialLink& link, std::uint64_t& clock_ms)
      : link_(link), clock_ms_(clock_ms) {}
  ~FakeSerialDevice() override {
    link_.discarded = std::exchange(link_.unsent, 0);
    link_.control_lines = false;
    link_.released = true;
  }

  void configure(const LineSettings& settings) override { link_.settings = settings; }
  void set_control_lines(bool on) override { link_.control_lines = on; }
  ModemLines modem_lines() override { return link_.lines; }
  std::size_t output_queued() override { return link_.unsent; }

  bool try_write(unsigned char byte) override {
    link_.written.push_back(static_cast<char>(byte));
    if (link_.sent_per_pause) link_.most_unsent = std::max(link_.most_unsent, ++link_.unsent);
    if (link_.after_write) link_.after_write();
    return true;
  }

  Received try_read() override {
    if (link_.arriving.empty()) return {};
    Received next = link_.arriving.front();
    link_.arriving.pop_front();
    return next;
  }

  // With nothing arriving and nothing scripted to happen meanwhile, the port would wait for
  // ever: a test fault.
  void wait_for_input(int timeout_ms) override {
    if (!link_.arriving.empty()) return;
    if (!link_.after_pause) throw std::logic_error("waits for input that never comes");
    pause(timeout_ms);
  }

  void pause(int milliseconds) override {
    clock_ms_ += static_cast<std::uint64_t>(milliseconds);
    if (link_.sent_per_pause) link_.unsent -= std::min(link_.unsent, *link_.sent_per_pause);
    if (link_.after_pause) link_.after_pause();
  }

 private:
  FakeSerialLink& link_;
  std::uint64_t& clock_ms_;
};

}  // namespace murmlix::test
