#include "lines/socket_line.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>

#include "common/error.h"
#include "lines/descriptor_io.h"
#include "lines/telnet_library.h"

namespace murmlix {
namespace {

constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;
constexpr std::size_t kGatheredBytes = 512;
// How long the NUL or LF that ends a caller's Enter may trail its CR. Clients send them in one
// segment; this covers one split between two.
constexpr int kEnterTailMs = 50;
// No option is the door's: with the proxy flag libtelnet answers no negotiation either.
constexpr telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};

class SocketLine : public SerialDevice {
 public:
  SocketLine(int input, int output, const TelnetLibrary* telnet)
      : input_(input), output_(output), library_(telnet) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    counts_unsent_ = ::getsockname(output, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                     (address.ss_family == AF_INET || address.ss_family == AF_INET6);
    if (library_ != nullptr) {
      telnet_ = library_->init(kNoOptions, &on_event, TELNET_FLAG_PROXY, this);
      if (telnet_ == nullptr) raise(ErrorCode::kDeviceUnavailable);
    }
  }
  ~SocketLine() override {
    if (telnet_ != nullptr) library_->free(telnet_);
  }
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;

  void configure(const LineSettings&) override {}
  void set_control_lines(bool) override {}

  // A caller who hung up before the door started, or while it waits, shows here without a write:
  // a write into a connection only its peer has closed still succeeds.
  ModemLines modem_lines() override {
    if (!hung_up_ && other_end_gone(input_, output_)) hung_up_ = true;
    return {true, !hung_up_, !hung_up_, hung_up_};
  }

  std::size_t output_queued() override {
    int unsent = 0;
    if (!counts_unsent_ || ::ioctl(output_, SIOCOUTQNSD, &unsent) != 0) unsent = 0;
    return waiting_.size() + static_cast<std::size_t>(unsent);
  }

  // Bytes gather until the port pauses (it does before its close, and whenever it waits) or
  // a transmit buffer's worth is there: one segment for a rumor, not one per byte, which TCP
  // would hold back until the caller's delayed acknowledgement. A socket that takes no more
  // takes no byte either, so a caller who stops reading holds the send itself up.
  bool try_write(unsigned char byte) override {
    if (waiting_.size() >= kGatheredBytes) send_waiting();
    if (waiting_.size() >= kGatheredBytes || hung_up_ || !ready(output_, POLLOUT, 0)) {
      return false;
    }
    const char c = static_cast<char>(byte);
    if (telnet_ != nullptr) {
      library_->send(telnet_, &c, 1);  // comes back through on_event
    } else {
      waiting_.push_back(c);
    }
    return true;
  }

  Received try_read() override {
    while (decoded_.empty()) {
      std::optional<unsigned char> raw = receive_raw();
      if (!raw) return {};
      if (telnet_ == nullptr) return {Received::Kind::kByte, *raw};
      const char c = static_cast<char>(*raw);
      library_->recv(telnet_, &c, 1);
    }
    const unsigned char byte = decoded_.front();
    decoded_.pop_front();
    if (byte == '\r' && telnet_ != nullptr) take_enter_tail();
    return {Received::Kind::kByte, byte};
  }

  void wait_for_input(int timeout_ms) override {
    if (decoded_.empty()) ready(input_, POLLIN, timeout_ms);
  }
  void pause(int milliseconds) override {
    send_waiting();
    ::poll(nullptr, 0, milliseconds);
  }

 private:
  static void on_event(telnet_t*, telnet_event_t* event, void* user) {
    auto* self = static_cast<SocketLine*>(user);
    if (self->data_filter_.is_callers_data(*event)) {
      self->decoded_.insert(self->decoded_.end(), event->data.buffer,
                            event->data.buffer + event->data.size);
    } else if (event->type == TELNET_EV_SEND) {
      self->waiting_.append(event->data.buffer, event->data.size);
    }
    // Commands, negotiations, subnegotiations: not the door's to answer.
  }

  // One byte off the socket, never more, so what follows the item stays for the board.
  std::optional<unsigned char> receive_raw() {
    unsigned char byte = 0;
    const ssize_t n = ::recv(input_, &byte, 1, MSG_DONTWAIT);
    if (n == 1) return byte;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::nullopt;
    hung_up_ = true;  // closed (0) or reset
    raise(ErrorCode::kDeviceIoError);
  }

  // A telnet Enter is CR NUL or CR LF: the second byte belongs to the CR, not to the board.
  void take_enter_tail() {
    auto ends_enter = [](unsigned char byte) { return byte == '\0' || byte == '\n'; };
    if (!decoded_.empty()) {
      if (ends_enter(decoded_.front())) decoded_.pop_front();
      return;
    }
    unsigned char next = 0;
    if (ready(input_, POLLIN, kEnterTailMs) &&
        ::recv(input_, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && ends_enter(next)) {
      ::recv(input_, &next, 1, MSG_DONTWAIT);
    }
  }

  void send_waiting() {
    while (!waiting_.empty()) {
      const ssize_t n = ::send(output_, waiting_.data(), waiting_.size(), kSendFlags);
      if (n > 0) {
        waiting_.erase(0, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) hung_up_ = true;
      return;
    }
  }

  int input_;
  int output_;
  const TelnetLibrary* library_;
  telnet_t* telnet_ = nullptr;
  TelnetDataFilter data_filter_;
  std::string waiting_;                // encoded, not yet taken by the socket
  std::deque<unsigned char> decoded_;  // the caller's data bytes, not yet read
  bool hung_up_ = false;
  // TCP counts the bytes the caller has not acknowledged. A local socket delivers at once, and
  // its count is of buffer memory, not bytes: only what it refuses is queued.
  bool counts_unsent_ = false;
};

}  // namespace

std::unique_ptr<SerialDevice> open_socket_line(int input, int output, bool telnet) {
  const TelnetLibrary* library = nullptr;
  if (telnet && (library = telnet_library()) == nullptr) raise(ErrorCode::kDeviceUnavailable);
  return std::make_unique<SocketLine>(input, output, library);
}

}  // namespace murmlix
