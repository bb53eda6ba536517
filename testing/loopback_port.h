// A TCP port on 127.0.0.1 that the system picks, for tests of lines that are connections: a
// socket bound to it, listening with a backlog or, with none, refusing every connection (yet
// held, so that nobody else takes the port meanwhile).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace murmlix::test {

struct LoopbackPort {
  int fd = -1;  // -1 when the socket could not be made, bound or made to listen
  sockaddr_in address{};

  int port() const { return ntohs(address.sin_port); }
  sockaddr* name() { return reinterpret_cast<sockaddr*>(&address); }
};

inline LoopbackPort loopback_port(std::optional<int> backlog) {
  LoopbackPort bound;
  bound.address.sin_family = AF_INET;
  bound.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof bound.address;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, bound.name(), size) != 0 || (backlog && ::listen(fd, *backlog) != 0) ||
      ::getsockname(fd, bound.name(), &size) != 0) {
    if (fd >= 0) ::close(fd);
    return {};
  }
  bound.fd = fd;
  return bound;
}

}  // namespace murmlix::test
