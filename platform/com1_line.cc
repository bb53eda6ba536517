/*
 * Picks one opener from the kind of a Com1Choice and returns the line it opens. Inherited
 * descriptors are first classified by system calls, so that a socket, a terminal or a pair of
 * plain streams reaches the opener meant for it, and a descriptor that does not fit its choice
 * raises kDeviceUnavailable. Beside the line, a flag records whether its output is also standard
 * output, found by comparing device and inode numbers. The caller's flag is written last, once the
 * line is open.
 */
#include "platform/com1_line.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/error.h"
#include "platform/door32_drop_file.h"
#include "platform/door_port.h"
#include "platform/posix_serial_device.h"
#include "platform/socket_line.h"
#include "platform/stream_line.h"
#include "platform/system_console.h"

namespace murmlix {
namespace {

enum class Descriptor { kClosed, kTerminal, kSocket, kOther };

// What fd is; only a connected stream socket counts as one.
Descriptor what_is(int fd) {
  struct stat status {};
  // A descriptor that is not open makes fstat fail, so it counts as closed like a negative number.
  if (fd < 0 || ::fstat(fd, &status) != 0) return Descriptor::kClosed;
  // A character device need not be a terminal: /dev/null is one too, and isatty sorts it out.
  if (S_ISCHR(status.st_mode) && ::isatty(fd)) return Descriptor::kTerminal;
  if (!S_ISSOCK(status.st_mode)) return Descriptor::kOther;
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  // getpeername fails on a socket without a peer, such as a listening one, and the type check
  // drops datagram sockets.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    return Descriptor::kOther;
  }
  return Descriptor::kSocket;
}

// Whether status and standard output are one stream: one device, or one socket or pipe.
bool is_standard_output(const struct stat& status) {
  struct stat output {};
  if (::fstat(STDOUT_FILENO, &output) != 0) return false;
  // Two device nodes can have different inodes and still be one device, so character devices are
  // compared by st_rdev. A device and a non-device never match.
  if (S_ISCHR(status.st_mode) || S_ISCHR(output.st_mode)) {
    return S_ISCHR(status.st_mode) && S_ISCHR(output.st_mode) && status.st_rdev == output.st_rdev;
  }
  // Inode numbers are unique only within one file system, hence st_dev as well.
  return status.st_dev == output.st_dev && status.st_ino == output.st_ino;
}

bool writes_to_standard_output(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && is_standard_output(status);
}

bool writes_to_standard_output(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && is_standard_output(status);
}

std::unique_ptr<SerialDevice> open_descriptor(int fd, bool telnet) {
  switch (what_is(fd)) {
    case Descriptor::kSocket:
      return open_socket_line(fd, fd, telnet);
    case Descriptor::kTerminal:
      // A terminal asked to speak telnet leaves the switch and ends in the raise below.
      if (!telnet) return open_inherited_terminal(fd, fd);
      break;
    case Descriptor::kClosed:
    case Descriptor::kOther:
      break;
  }
  raise(ErrorCode::kDeviceUnavailable);
}

std::unique_ptr<SerialDevice> open_drop_file(const std::string& path, std::optional<bool> telnet,
                                             bool& on_standard_output) {
  const std::optional<DoorConnection> connection = read_door32(path);
  if (!connection) raise(ErrorCode::kDeviceUnavailable);
  // Every type but kTelnet wants a terminal here; kLocal is then refused whatever its descriptor
  // is.
  const Descriptor wanted = connection->type == DoorConnection::Type::kTelnet
                                ? Descriptor::kSocket
                                : Descriptor::kTerminal;
  // Local: the sysop at the board's own console, no caller on a line.
  if (connection->type == DoorConnection::Type::kLocal ||
      what_is(connection->descriptor) != wanted) {
    raise(ErrorCode::kDeviceUnavailable);
  }
  // An explicit telnet setting overrides the drop file's type: false gives a type 2 socket without
  // telnet, while true makes open_descriptor refuse a type 1 terminal. Unset, a socket speaks
  // telnet and a terminal does not.
  std::unique_ptr<SerialDevice> line =
      open_descriptor(connection->descriptor, telnet.value_or(wanted == Descriptor::kSocket));
  on_standard_output = writes_to_standard_output(connection->descriptor);
  return line;
}

// Whatever the streams are: a terminal on both as a tty line, a socket on both as a socket
// line, anything else as they come. Only a socket speaks telnet.
std::unique_ptr<SerialDevice> open_standard_streams(bool telnet) {
  const Descriptor input = what_is(STDIN_FILENO);
  const Descriptor output = what_is(STDOUT_FILENO);
  if (input == Descriptor::kSocket && output == Descriptor::kSocket) {
    return open_socket_line(STDIN_FILENO, STDOUT_FILENO, telnet);
  }
  // Two sockets have already returned, so telnet at this point would have to run over something
  // else.
  if (telnet || input == Descriptor::kClosed || output == Descriptor::kClosed) {
    raise(ErrorCode::kDeviceUnavailable);
  }
  if (input == Descriptor::kTerminal && output == Descriptor::kTerminal) {
    return open_inherited_terminal(STDIN_FILENO, STDOUT_FILENO);
  }
  // Pipes, files and mixed pairs arrive here, for example piped input with a terminal as output.
  return open_stream_line(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace

std::unique_ptr<SerialDevice> open_com1(const Com1Choice& choice, const std::string& default_path,
                                        const std::string& console_list, bool* on_standard_output) {
  using Kind = Com1Choice::Kind;
  std::unique_ptr<SerialDevice> line;
  bool shared = false;
  // A tty by its path is never a socket.
  const bool device = choice.kind == Kind::kDefaultDevice || choice.kind == Kind::kDevice;
  // telnet is optional: unset and false both pass, and only an explicit true is refused.
  if (device && choice.telnet == true) raise(ErrorCode::kDeviceUnavailable);
  switch (choice.kind) {
    case Kind::kDefaultDevice:
      // The console check guards the default path alone; a path named in the settings is opened as
      // given.
      if (is_enabled_console(default_path, console_list)) raise(ErrorCode::kDeviceUnavailable);
      line = open_posix_serial_device(default_path);
      shared = writes_to_standard_output(default_path);
      break;
    case Kind::kDevice:
      line = open_posix_serial_device(choice.path);
      shared = writes_to_standard_output(choice.path);
      break;
    case Kind::kDropFile:
      line = open_drop_file(choice.path, choice.telnet, shared);
      break;
    case Kind::kStandardStreams:
      line = open_standard_streams(choice.telnet == true);
      shared = true;
      break;
    case Kind::kDescriptor:
      line = open_descriptor(choice.descriptor, choice.telnet == true);
      shared = writes_to_standard_output(choice.descriptor);
      break;
    case Kind::kDoorPort:
      // A door port leaves shared false.
      line = open_door_port(choice.path, choice.port, choice.telnet == true);
      break;
    case Kind::kUnusable:
      raise(ErrorCode::kDeviceUnavailable);
  }
  if (on_standard_output != nullptr) *on_standard_output = shared;
  return line;
}

}  // namespace murmlix
