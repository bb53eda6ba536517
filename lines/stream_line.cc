#include "lines/stream_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "lines/descriptor_io.h"

namespace murmlix {
namespace {

class StreamLine : public SerialDevice {
 public:
  StreamLine(int input, int output) : input_(input), output_(output) {}

  void configure(const LineSettings&) override {}
  void set_control_lines(bool) override {}

  ModemLines modem_lines() override {
    gone();
    return {true, !hung_up_, !hung_up_, hung_up_};
  }

  // What the pipe took is the reader's: only a full pipe holds the output back.
  std::size_t output_queued() override { return 0; }

  // Never written once the reader is gone, so no SIGPIPE either.
  bool try_write(unsigned char byte) override {
    if (gone() || !ready(output_, POLLOUT, 0)) return false;
    const ssize_t written = ::write(output_, &byte, 1);
    if (written == 1) return true;
    if (written < 0 && errno == EPIPE) hung_up_ = true;
    if (written < 0 && (errno == EPIPE || errno == EAGAIN || errno == EINTR)) return false;
    raise(ErrorCode::kDeviceIoError);
  }

  Received try_read() override {
    if (!ready(input_, POLLIN, 0)) return {};
    unsigned char byte = 0;
    const ssize_t n = ::read(input_, &byte, 1);
    if (n == 1) return {Received::Kind::kByte, byte};
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {};
    hung_up_ = true;  // the end of the input: the caller is gone
    raise(ErrorCode::kDeviceIoError);
  }

  void wait_for_input(int timeout_ms) override { ready(input_, POLLIN, timeout_ms); }
  void pause(int milliseconds) override { ::poll(nullptr, 0, milliseconds); }

 private:
  // The input's writer gone (a board closes it when its caller hangs up) or the output's reader.
  // Standard input on /dev/null, where a board gives a door only its output, never ends so.
  bool gone() {
    if (!hung_up_ && other_end_gone(input_, output_)) hung_up_ = true;
    return hung_up_;
  }

  int input_;
  int output_;
  bool hung_up_ = false;
};

}  // namespace

std::unique_ptr<SerialDevice> open_stream_line(int input, int output) {
  return std::make_unique<StreamLine>(input, output);
}

}  // namespace murmlix
