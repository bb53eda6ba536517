#include "lines/posix_serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <utility>

#include "common/error.h"
#include "lines/descriptor_io.h"
#include "process/signal_undo.h"
#include "process/unique_fd.h"

namespace murmlix {

namespace {

constexpr int kControlLines = TIOCM_DTR | TIOCM_RTS;
constexpr unsigned char kMarkByte = 0xFF;

speed_t speed_constant(int speed) {
  switch (speed) {
    case 75:
      return B75;
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
  }
  raise(ErrorCode::kBadFileName);
}

tcflag_t character_flags(const LineSettings& settings) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tcflag_t flags = kSizes[settings.data_bits - 5];
  switch (settings.parity) {
    case Parity::kNone:
      break;
    case Parity::kOdd:
      flags |= PARENB | PARODD;
      break;
    case Parity::kEven:
      flags |= PARENB;
      break;
    case Parity::kMark:
      flags |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::kSpace:
      flags |= PARENB | CMSPAR;
      break;
  }
  // A UART sends 1.5 stop bits for "two" at five data bits, and two otherwise.
  if (settings.stop_bits != StopBits::kOne) flags |= CSTOPB;
  return flags;
}

std::optional<ReceiveErrorCounts> read_counts(int fd) {
  serial_icounter_struct counts{};
  if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) return std::nullopt;
  return ReceiveErrorCounts{counts.frame, counts.brk, counts.overrun, counts.buf_overrun};
}

}  // namespace

Received ReceiveErrorWatch::judge(unsigned char byte, bool marked,
                                  const std::optional<ReceiveErrorCounts>& now) {
  const Received as_byte{marked ? Received::Kind::kParityError : Received::Kind::kByte, byte};
  const Received line_error{Received::Kind::kLineError, byte};
  // Without parity checking a mark can only be a framing error or a break.
  if (marked && !parity_checked_) return line_error;
  if (!last_ || !now) {
    // No counters to ask: a marked NUL is how a break reads.
    return marked && byte == 0 ? line_error : as_byte;
  }
  const ReceiveErrorCounts before = *last_;
  last_->overruns = now->overruns;
  last_->buffer_overruns = now->buffer_overruns;
  // Framing and break counts move when the byte enters the driver, possibly before the bytes
  // ahead of it are read, so only a mark consumes them.
  if (marked) {
    last_->framing = now->framing;
    last_->breaks = now->breaks;
  }
  if (now->buffer_overruns != before.buffer_overruns) {
    return {Received::Kind::kBufferOverflow, byte};
  }
  if (now->overruns != before.overruns) return line_error;
  if (marked && (now->framing != before.framing || now->breaks != before.breaks)) {
    return line_error;
  }
  return as_byte;
}

void set_line_termios(termios& t, const LineSettings& settings) {
  t.c_iflag = INPCK | PARMRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CREAD | CLOCAL | HUPCL | character_flags(settings);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::cfsetspeed(&t, speed_constant(settings.speed)) != 0) raise(ErrorCode::kDeviceIoError);
}

namespace {

// The descriptors of a tty line: one the program opened and owns, or an inherited one (maybe
// apart for reading and writing), never closed here.
struct TtyEnds {
  UniqueFd owned;
  int input = -1;
  int output = -1;
};

class PosixSerialDevice : public SerialDevice {
 public:
  PosixSerialDevice(TtyEnds ends, const termios& at_open, bool has_modem_lines)
      : ends_(std::move(ends)),
        at_open_(at_open),
        has_modem_lines_(has_modem_lines),
        kept_(ends_.input, at_open, has_modem_lines && owns_port()) {}

  ~PosixSerialDevice() override {
    int queued = 0;
    if (owns_port() && ::ioctl(output(), TIOCOUTQ, &queued) == 0 && queued > 0) {
      ::tcflush(output(), TCOFLUSH);
    }
    // The lines go down by hand and before the settings go back: those may lack HUPCL, and then
    // the last close would leave DTR up.
    if (has_modem_lines_ && owns_port()) ::ioctl(input(), TIOCMBIC, &kControlLines);
    // The output is drained or discarded by now, so the settings go back at once. A tty hung up
    // meanwhile refuses them; nobody is left on it to mind.
    ::tcsetattr(input(), TCSANOW, &at_open_);
  }

  void configure(const LineSettings& settings) override {
    termios t{};
    if (::tcgetattr(input(), &t) != 0) raise(ErrorCode::kDeviceIoError);
    set_line_termios(t, settings);
    if (::tcsetattr(input(), TCSANOW, &t) != 0 && !only_format_refused(t)) {
      raise(ErrorCode::kDeviceIoError);
    }
    watch_ = ReceiveErrorWatch(read_counts(input()), settings.parity != Parity::kNone);
  }

  // On an inherited terminal DTR stays as the board set it: dropping it would hang up its caller.
  void set_control_lines(bool on) override {
    if (!has_modem_lines_ || !owns_port()) return;
    if (::ioctl(input(), on ? TIOCMBIS : TIOCMBIC, &kControlLines) != 0) {
      raise(ErrorCode::kDeviceIoError);
    }
  }

  ModemLines modem_lines() override {
    if (!has_modem_lines_) return {};
    int bits = 0;
    if (::ioctl(input(), TIOCMGET, &bits) != 0) raise(ErrorCode::kDeviceIoError);
    return {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CD) != 0};
  }

  std::size_t output_queued() override {
    int queued = 0;
    if (::ioctl(output(), TIOCOUTQ, &queued) != 0) raise(ErrorCode::kDeviceIoError);
    // The driver's count leaves out the UART's own FIFO and shift register.
    unsigned int status = 0;
    if (queued == 0 && ::ioctl(output(), TIOCSERGETLSR, &status) == 0 &&
        (status & TIOCSER_TEMT) == 0) {
      return 1;
    }
    return static_cast<std::size_t>(queued);
  }

  // Asked first whether the byte fits: an inherited descriptor may block, and its flags are the
  // board's. A tty output stopped or full takes nothing.
  bool try_write(unsigned char byte) override {
    if (!ready(output(), POLLOUT, 0)) return false;
    ssize_t written = ::write(output(), &byte, 1);
    if (written == 1) return true;
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    raise(ErrorCode::kDeviceIoError);
  }

  Received try_read() override {
    std::optional<unsigned char> first = read_byte();
    if (!first) return {};
    unsigned char byte = *first;
    bool marked = false;
    if (byte == kMarkByte && next_byte() == 0) {
      marked = true;
      byte = next_byte();
    }
    return watch_.judge(byte, marked, watch_.has_counters() ? read_counts(input()) : std::nullopt);
  }

  void wait_for_input(int timeout_ms) override { ready(input(), POLLIN, timeout_ms); }

  void pause(int milliseconds) override { ::poll(nullptr, 0, milliseconds); }

 private:
  bool owns_port() const { return ends_.owned.valid(); }
  int input() const { return ends_.input; }
  int output() const { return ends_.output; }

  // A pseudo-terminal keeps 8 data bits and no parity whatever is asked, and the C library
  // then reports EINVAL. Bytes pass whole there, so only the rest of the settings must hold.
  bool only_format_refused(const termios& wanted) {
    termios now{};
    return errno == EINVAL && !has_modem_lines_ && ::tcgetattr(input(), &now) == 0 &&
           now.c_iflag == wanted.c_iflag && now.c_lflag == wanted.c_lflag &&
           now.c_oflag == wanted.c_oflag && ::cfgetospeed(&now) == ::cfgetospeed(&wanted);
  }

  // One byte, never more, so what follows stays for the next reader; asked first whether one
  // is there, as for a write. A hang-up reads as the end of the input.
  std::optional<unsigned char> read_byte() {
    if (!ready(input(), POLLIN, 0)) return std::nullopt;
    unsigned char byte = 0;
    ssize_t n = ::read(input(), &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::nullopt;
    raise(ErrorCode::kDeviceIoError);  // hung up
  }

  // The rest of a mark: the kernel queues it whole, so waiting is only a formality.
  unsigned char next_byte() {
    for (;;) {
      if (std::optional<unsigned char> byte = read_byte()) return *byte;
      wait_for_input(-1);
    }
  }

  TtyEnds ends_;
  termios at_open_;
  bool has_modem_lines_;
  TerminalSettingsToRestore kept_;  // registered for an ending signal
  ReceiveErrorWatch watch_{std::nullopt, false};
};

// Whether the tty has modem-control lines; Device unavailable when asking fails otherwise.
bool has_modem_lines(int fd) {
  int bits = 0;
  if (::ioctl(fd, TIOCMGET, &bits) == 0) return true;
  if (errno != ENOTTY && errno != EINVAL) raise(ErrorCode::kDeviceUnavailable);
  return false;
}

}  // namespace

std::unique_ptr<SerialDevice> open_posix_serial_device(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios at_open{};
  if (!fd.valid() || ::tcgetattr(fd.get(), &at_open) != 0) raise(ErrorCode::kDeviceUnavailable);
  const bool modem_lines = has_modem_lines(fd.get());
  const int descriptor = fd.get();
  return std::make_unique<PosixSerialDevice>(TtyEnds{std::move(fd), descriptor, descriptor},
                                             at_open, modem_lines);
}

std::unique_ptr<SerialDevice> open_inherited_terminal(int input, int output) {
  termios at_open{};
  if (::tcgetattr(input, &at_open) != 0) raise(ErrorCode::kDeviceUnavailable);
  return std::make_unique<PosixSerialDevice>(TtyEnds{UniqueFd(), input, output}, at_open,
                                             has_modem_lines(input));
}

}  // namespace murmlix
