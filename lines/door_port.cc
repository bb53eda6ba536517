#include "lines/door_port.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/error.h"
#include "lines/socket_line.h"
#include "process/unique_fd.h"

namespace murmlix {
namespace {

// Reads of what is left unread at the close: a receive buffer's worth, not a caller's flood.
constexpr int kDrainedReads = 512;

// Bytes of the caller's left unread would turn the close into a reset, which a board takes for
// an error on its side rather than the door's end; they were the door's to read, not the
// board's.
void drop_unread(int fd) {
  char unread[512];
  for (int i = 0; i < kDrainedReads; ++i) {
    if (::recv(fd, unread, sizeof unread, MSG_DONTWAIT) <= 0) return;
  }
}

long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// A connection to address by deadline, or none.
UniqueFd connected(const addrinfo& address, long deadline_ms) {
  UniqueFd fd(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                       address.ai_protocol));
  if (!fd.valid()) return {};
  if (::connect(fd.get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return {};
    for (;;) {
      const long left = deadline_ms - monotonic_ms();
      pollfd pending{fd.get(), POLLOUT, 0};
      const int n = left > 0 ? ::poll(&pending, 1, static_cast<int>(left)) : 0;
      if (n > 0) break;
      if (n == 0 || errno != EINTR) return {};
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return {};
  }
  // The line gathers a rumor into one send itself; Nagle would hold the 1Ah after it back
  // until the board acknowledged the rumor.
  const int on = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

UniqueFd connect_to(const std::string& host, int port) {
  const long deadline_ms = monotonic_ms() + kDoorPortConnectMs;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return {};
  UniqueFd fd;
  for (const addrinfo* address = found; address != nullptr && !fd.valid();
       address = address->ai_next) {
    fd = connected(*address, deadline_ms);
  }
  ::freeaddrinfo(found);
  return fd;
}

// The socket line on a connection of the door's own, which it closes at the end.
class DoorPortLine : public SerialDevice {
 public:
  DoorPortLine(UniqueFd connection, bool telnet)
      : connection_(std::move(connection)),
        line_(open_socket_line(connection_.get(), connection_.get(), telnet)) {}
  ~DoorPortLine() override {
    line_.reset();
    drop_unread(connection_.get());
  }
  DoorPortLine(const DoorPortLine&) = delete;
  DoorPortLine& operator=(const DoorPortLine&) = delete;

  void configure(const LineSettings& settings) override { line_->configure(settings); }
  void set_control_lines(bool on) override { line_->set_control_lines(on); }
  ModemLines modem_lines() override { return line_->modem_lines(); }
  std::size_t output_queued() override { return line_->output_queued(); }
  bool try_write(unsigned char byte) override { return line_->try_write(byte); }
  Received try_read() override { return line_->try_read(); }
  void wait_for_input(int timeout_ms) override { line_->wait_for_input(timeout_ms); }
  void pause(int milliseconds) override { line_->pause(milliseconds); }

 private:
  UniqueFd connection_;
  std::unique_ptr<SerialDevice> line_;
};

}  // namespace

std::unique_ptr<SerialDevice> open_door_port(const std::string& host, int port, bool telnet) {
  UniqueFd connection = connect_to(host, port);
  if (!connection.valid()) raise(ErrorCode::kDeviceUnavailable);
  return std::make_unique<DoorPortLine>(std::move(connection), telnet);
}

}  // namespace murmlix
