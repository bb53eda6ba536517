/*
 * Turns the values of MURMLIX_DOOR32, MURMLIX_COM1 and MURMLIX_TELNET into a Com1Choice, then
 * opens the serial line that choice names. The two steps are separate: choose_com1 only reads text
 * and reports a malformed value as kUnusable, while open_com1 works on descriptors, files and
 * devices and raises kDeviceUnavailable. The table kKinds joins them, since a row's parse makes
 * the choice and open_com1 finds the row to open it by the choice's kind. A flag passed through
 * the openers tells whether the line shares standard output's stream, which open_com1_line turns
 * into a stall limit for the console.
 */
#include "lines/com1_line.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "common/error.h"
#include "lines/door32_drop_file.h"
#include "lines/door_port.h"
#include "lines/posix_serial_device.h"
#include "lines/socket_line.h"
#include "lines/stream_line.h"
#include "lines/system_console.h"

namespace murmlix {

// Also reads the port in host_and_port, so both follow one rule: "007" gives 7, while "+3" and the
// empty text give nullopt.
std::optional<int> descriptor_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value is at most INT_MAX before the next multiplication and
    // cannot overflow however long the text is; "2147483648" is refused at its last digit.
    if (value > INT_MAX) return std::nullopt;
  }
  return static_cast<int>(value);
}

namespace {

// kOther is whatever is open but neither a terminal nor a connected stream socket, such as a pipe
// or a regular file.
enum class Descriptor { kClosed, kTerminal, kSocket, kOther };

// What fd is; only a connected stream socket counts as one.
Descriptor what_is(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return Descriptor::kClosed;
  // A character device need not be a terminal: /dev/null passes S_ISCHR, fails isatty and ends as
  // kOther.
  if (S_ISCHR(status.st_mode) && ::isatty(fd)) return Descriptor::kTerminal;
  if (!S_ISSOCK(status.st_mode)) return Descriptor::kOther;
  int type = 0;
  socklen_t size = sizeof type;
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  // getpeername fails on a socket without a peer, so a listening one falls to kOther, as a
  // datagram socket does by its type.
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
  // Character devices are compared by st_rdev, the device itself, because one device can have
  // several nodes with different inodes. If only one side is a character device, the answer is no.
  if (S_ISCHR(status.st_mode) || S_ISCHR(output.st_mode)) {
    return S_ISCHR(status.st_mode) && S_ISCHR(output.st_mode) && status.st_rdev == output.st_rdev;
  }
  return status.st_dev == output.st_dev && status.st_ino == output.st_ino;
}

// A descriptor that cannot be examined counts as not shared; this is no error, so it does not fail
// a line already opened.
bool writes_to_standard_output(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && is_standard_output(status);
}

// stat follows symbolic links, so a link to the terminal on standard output counts as that
// terminal.
bool writes_to_standard_output(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && is_standard_output(status);
}

// The descriptor's real type picks the opener. Every case that does not return leaves the switch
// for the one raise at the end.
std::unique_ptr<SerialDevice> open_descriptor(int fd, bool telnet) {
  switch (what_is(fd)) {
    case Descriptor::kSocket:
      return open_socket_line(fd, fd, telnet);
    case Descriptor::kTerminal:
      // With telnet asked for, a terminal breaks out to the raise instead of being opened as a
      // plain line.
      if (!telnet) return open_inherited_terminal(fd, fd);
      break;
    case Descriptor::kClosed:
    case Descriptor::kOther:
      break;
  }
  raise(ErrorCode::kDeviceUnavailable);
}

// on_standard_output is written only once the line is open; the failures raise before that and
// leave it as it was.
std::unique_ptr<SerialDevice> open_drop_file(const std::string& path, std::optional<bool> telnet,
                                             bool& on_standard_output) {
  const std::optional<DoorConnection> connection = read_door32(path);
  if (!connection) raise(ErrorCode::kDeviceUnavailable);
  // A local connection also gets kTerminal here, so the separate test for it below is needed:
  // without it, a local session whose descriptor is a terminal would be opened as a caller's line.
  const Descriptor wanted = connection->type == DoorConnection::Type::kTelnet
                                ? Descriptor::kSocket
                                : Descriptor::kTerminal;
  // Local: the sysop at the board's own console, no caller on a line.
  if (connection->type == DoorConnection::Type::kLocal ||
      what_is(connection->descriptor) != wanted) {
    raise(ErrorCode::kDeviceUnavailable);
  }
  // An explicit answer beats the file's type: false opens a telnet connection's socket plain, and
  // true on a terminal makes open_descriptor raise.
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
  // Sockets on both sides have returned by now, so telnet can be refused for whatever is left.
  // Closed streams must be refused here, before the fallback at the end would take them.
  if (telnet || input == Descriptor::kClosed || output == Descriptor::kClosed) {
    raise(ErrorCode::kDeviceUnavailable);
  }
  if (input == Descriptor::kTerminal && output == Descriptor::kTerminal) {
    return open_inherited_terminal(STDIN_FILENO, STDOUT_FILENO);
  }
  // Mixed pairs come here too, such as a terminal for input with a pipe for output, or a socket on
  // one side only.
  return open_stream_line(STDIN_FILENO, STDOUT_FILENO);
}

// HOST:PORT, an IPv6 host in brackets; nullopt without a host or with a port outside 1 to 65535.
std::optional<std::pair<std::string, int>> host_and_port(std::string_view text) {
  std::string_view host;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    // For "[::1]:23" close is 4, the host becomes "::1" and text is cut to ":23". For "[::1]"
    // substr starts at the very end, which is allowed and yields an empty view, so the text is
    // refused.
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
    host = text.substr(1, close - 1);
    text.remove_prefix(close + 1);
  } else {
    // The first colon ends the host, so an IPv6 address without brackets fails: "fe80::1:23"
    // leaves ":1:23" as the port, which is not all digits.
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    text.remove_prefix(colon == std::string_view::npos ? text.size() : colon);
  }
  // Skips the colon at the front of text. Without a colon text is empty, and min keeps the start
  // at 0 because substr(1) on an empty view throws.
  const std::optional<int> port =
      descriptor_number(text.substr(std::min<std::size_t>(1, text.size())));
  if (host.empty() || !port || *port < 1 || *port > 65535) return std::nullopt;
  return std::pair(std::string(host), *port);
}

using Kind = Com1Choice::Kind;

// The path is copied, so the choice does not depend on the lifetime of the text it came from.
Com1Choice parse_path(std::string_view path, bool /*telnet*/) {
  return {Kind::kDevice, std::string(path)};
}
Com1Choice parse_nothing(std::string_view /*rest*/, bool /*telnet*/) {
  return {Kind::kDefaultDevice, {}};
}
// Telnet is nullopt rather than false, which leaves it to open_drop_file to decide by the
// connection type.
Com1Choice parse_drop_file(std::string_view path, bool /*telnet*/) {
  return {Kind::kDropFile, std::string(path), -1, std::nullopt};
}
Com1Choice parse_standard_streams(std::string_view /*rest*/, bool /*telnet*/) {
  return {Kind::kStandardStreams, {}};
}
Com1Choice parse_descriptor(std::string_view number, bool telnet) {
  const std::optional<int> descriptor = descriptor_number(number);
  if (!descriptor) return {Kind::kUnusable, {}};
  return {Kind::kDescriptor, "", *descriptor, telnet};
}
Com1Choice parse_door_port(std::string_view address_text, bool telnet) {
  const auto address = host_and_port(address_text);
  if (!address) return {Kind::kUnusable, {}};
  return {
      .kind = Kind::kDoorPort, .path = address->first, .telnet = telnet, .port = address->second};
}

// A tty by its path, which is never a socket.
std::unique_ptr<SerialDevice> open_device_at(const std::string& path, const Com1Choice& choice,
                                             bool& shared) {
  // Only an explicit true is refused, and before the device is opened; nullopt does not compare
  // equal to true.
  if (choice.telnet == true) raise(ErrorCode::kDeviceUnavailable);
  std::unique_ptr<SerialDevice> line = open_posix_serial_device(path);
  shared = writes_to_standard_output(path);
  return line;
}

std::unique_ptr<SerialDevice> open_default_device(const Com1Choice& choice,
                                                  const Com1Places& places, bool& shared) {
  // Only the default path gets this test; open_device goes straight to open_device_at. It must
  // come before the open, or the console would already have been touched.
  if (is_enabled_console(places.default_path, places.console_list)) {
    raise(ErrorCode::kDeviceUnavailable);
  }
  return open_device_at(places.default_path, choice, shared);
}
std::unique_ptr<SerialDevice> open_device(const Com1Choice& choice, const Com1Places& /*places*/,
                                          bool& shared) {
  return open_device_at(choice.path, choice, shared);
}
std::unique_ptr<SerialDevice> open_named_drop_file(const Com1Choice& choice,
                                                   const Com1Places& /*places*/, bool& shared) {
  return open_drop_file(choice.path, choice.telnet, shared);
}
std::unique_ptr<SerialDevice> open_streams(const Com1Choice& choice, const Com1Places& /*places*/,
                                           bool& shared) {
  std::unique_ptr<SerialDevice> line = open_standard_streams(choice.telnet == true);
  // Nothing needs comparing, as this line writes to STDOUT_FILENO itself.
  shared = true;
  return line;
}
std::unique_ptr<SerialDevice> open_numbered(const Com1Choice& choice, const Com1Places& /*places*/,
                                            bool& shared) {
  std::unique_ptr<SerialDevice> line = open_descriptor(choice.descriptor, choice.telnet == true);
  shared = writes_to_standard_output(choice.descriptor);
  return line;
}
// Leaves shared at the false that open_com1 starts it with.
std::unique_ptr<SerialDevice> open_port(const Com1Choice& choice, const Com1Places& /*places*/,
                                        bool& /*shared*/) {
  return open_door_port(choice.path, choice.port, choice.telnet == true);
}

constexpr std::string_view kCom1 = "MURMLIX_COM1";
constexpr std::string_view kDoor32 = "MURMLIX_DOOR32";

// In the manual page's order.
constexpr Com1Kind kKinds[] = {
    {Kind::kDefaultDevice, "", "", false, false, parse_nothing, open_default_device, ""},
    {Kind::kDevice, kCom1, "", false, false, parse_path, open_device,
     R"man(.B MURMLIX_COM1
The device of COM1, for options
.BR C1 " and " E ;
.I /dev/ttyS0
when unset, unless the kernel uses that as its console (enabled in
.IR /proc/consoles ):
then it is left untouched, and the options fail as without a device.
Naming
.I /dev/ttyS0
here uses it all the same.
A pseudo-terminal that the board hands to a door works too; its modem
lines count as always on.
When the option ends, even by a failure or by SIGTERM, SIGINT or SIGHUP, DTR
and RTS are dropped and the device gets back the settings it had (speed,
parity, modes), so the caller of a door finds their terminal as it was.
)man"},
    {Kind::kStandardStreams, kCom1, "stdio", true, false, parse_standard_streams, open_streams,
     R"man(.B MURMLIX_COM1=stdio
COM1 is the program's standard streams, as a board that runs its doors on
them joins them to the caller: bytes are read from descriptor 0 and written
to descriptor 1, whatever they are (a terminal, pipes, a socket).
The console is the same stream, so a failure's lines reach the caller; a
console write the caller takes nothing of for 10 seconds is given up, with the
rest of the console's output, and the option ends as usual (so too when
.BR fd: ,
a drop file or a device path names standard output's stream).
)man"},
    {Kind::kDescriptor, kCom1, "fd:", false, true, parse_descriptor, open_numbered,
     R"man(\fBMURMLIX_COM1=fd:\fP\fIN\fP, \fBMURMLIX_COM1=telnet:fd:\fP\fIN\fP
COM1 is descriptor
.IR N ,
inherited from the board: a terminal or a socket, or with
.B telnet:
a socket that speaks telnet.
)man"},
    {Kind::kDoorPort, kCom1, "tcp:", false, true, parse_door_port, open_port,
     R"man(\fBMURMLIX_COM1=tcp:\fP\fIHOST\fP\fB:\fP\fIPORT\fP, \fBMURMLIX_COM1=telnet:tcp:\fP\fIHOST\fP\fB:\fP\fIPORT\fP
COM1 is a connection the door makes to the door port a board listens on
for it (usually on 127.0.0.1, its number among the door's arguments), as a
board does that hands its doors no descriptor and carries the caller's bytes
over that connection itself.
.I HOST
is an IPv4 address, an IPv6 address in brackets
.RB ( [::1] )
or a host name;
.I PORT
is 1 to 65535.
The connection carries plain bytes, or with
.B telnet:
speaks telnet.
A port that refuses the connection, or takes none within 5 seconds, fails as
without a device.
The door closes its connection at the end, once the bytes it sent have gone
out; the board's port is left alone.
)man"},
    {Kind::kDropFile, kDoor32, "", false, false, parse_drop_file, open_named_drop_file,
     R"man(.B MURMLIX_DOOR32
The path of the DOOR32.SYS drop file the board wrote for this door; it wins
over
.BR MURMLIX_COM1 .
Line 1 is the connection type, line 2 the descriptor the door inherits:
type 2 is the caller's telnet socket, type 1 a serial terminal (its settings
applied and given back), type 0 a local session without a caller, which fails
as without a device; so do a missing or malformed file and a descriptor that
is not what the type says.
Only the first two lines are read, with CR LF or LF ends; the file is never
written.
.IP
On every line the board handed over, the board keeps its caller: nothing is
hung up or shut down, and the descriptor's flags and a terminal's settings
are as they were.
A socket has no modem lines: they count as on until the caller closes or
resets the connection; no speed or parity applies, and all 8 bits of each
byte are kept.
On telnet a byte FFh is sent doubled; the caller's telnet commands and
negotiations are read and dropped, none is answered and none started, so the
options the board agreed stay as they were; CR NUL and CR LF count as one
carriage return.
)man"},
};

// The row of variable that takes value: its word, else the longest form it starts with, else
// the row of any value.
const Com1Kind* kind_of(std::string_view variable, std::string_view value, bool telnet) {
  const Com1Kind* found = nullptr;
  for (const Com1Kind& kind : kKinds) {
    if (kind.variable != variable || (telnet && !kind.telnet_form)) continue;
    const bool takes = kind.exact ? value == kind.form : value.starts_with(kind.form);
    // The any-value row has an empty form, so it matches everything and yields to a longer match:
    // "fd:5" first finds the device row, then the "fd:" row replaces it. "stdio" must match whole,
    // so "stdio2" stays a device path.
    if (takes && (found == nullptr || kind.exact || kind.form.size() > found->form.size())) {
      found = &kind;
    }
  }
  return found;
}

Com1Choice chosen_by(std::string_view variable, std::string_view value) {
  constexpr std::string_view kTelnet = "telnet:";
  if (value.starts_with(kTelnet)) {
    const std::string_view rest = value.substr(kTelnet.size());
    // The prefix counts only before a form that allows it. "telnet:fd:5" passes "5" on with telnet
    // true, but "telnet:stdio" finds no row here and is read below as a device path of that name.
    const Com1Kind* kind = kind_of(variable, rest, true);
    if (kind != nullptr && !kind->form.empty()) {
      return kind->parse(rest.substr(kind->form.size()), true);
    }
  }
  const Com1Kind* kind = kind_of(variable, value, false);
  if (kind == nullptr) return {Kind::kUnusable, {}};
  // An exact word leaves nothing to parse; otherwise the form is cut off, which for an empty form
  // passes on the whole value.
  return kind->parse(kind->exact ? "" : value.substr(kind->form.size()), false);
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Com1Kind> com1_kinds() { return kKinds; }

Com1Choice choose_com1(const char* door32, const char* com1, const char* telnet) {
  Com1Choice choice;
  // Once door32 is set, com1 is not looked at, so even a malformed value there has no effect.
  if (door32 != nullptr) {
    choice = chosen_by(kDoor32, door32);
  } else if (com1 != nullptr) {
    choice = chosen_by(kCom1, com1);
  }
  if (telnet == nullptr) return choice;
  // A misspelt answer fails as a misspelt line does: a guess either way garbles every FFh.
  const std::string_view answer = telnet;
  if (answer != "yes" && answer != "no") return {Kind::kUnusable, {}};
  // Overrides whatever the form said: "telnet:fd:5" with the answer "no" ends as a plain
  // descriptor 5.
  choice.telnet = answer == "yes";
  return choice;
}

Com1Choice choose_com1(const Com1Settings& settings) {
  // Takes the optional by reference because the pointer returned points into its string; a copy
  // would be gone before choose_com1 reads it.
  const auto value = [](const std::optional<std::string>& set) {
    return set ? set->c_str() : nullptr;
  };
  return choose_com1(value(settings.door32), value(settings.com1), value(settings.telnet));
}

std::unique_ptr<SerialDevice> open_com1(const Com1Choice& choice, const Com1Places& places,
                                        bool* on_standard_output) {
  // kUnusable has no row, so each malformed setting ends in the raise below, the same failure as a
  // missing device.
  const auto kind = std::ranges::find(kKinds, choice.kind, &Com1Kind::kind);
  if (kind == std::end(kKinds)) raise(ErrorCode::kDeviceUnavailable);
  bool shared = false;
  std::unique_ptr<SerialDevice> line = kind->open(choice, places, shared);
  // Reached only when the opener returned, so a failed open leaves the caller's flag unchanged.
  if (on_standard_output != nullptr) *on_standard_output = shared;
  return line;
}

std::unique_ptr<SerialDevice> open_com1_line(
    const Com1Settings& settings, std::optional<std::chrono::milliseconds>& console_stall_limit) {
  bool on_console = false;
  std::unique_ptr<SerialDevice> line = open_com1(choose_com1(settings), {}, &on_console);
  // When the line is not the console's stream, the limit keeps the value the caller gave it.
  if (on_console) console_stall_limit = kCallerStallLimit;
  return line;
}

}  // namespace murmlix
