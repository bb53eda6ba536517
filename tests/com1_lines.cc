/*
 * Builds one fixture for each way a caller's line can reach a door: pipes, socket pairs,
 * pseudo-terminals, drop files and TCP door ports. The constructor records each as a Com1Line,
 * pairing the settings and inherited descriptors a door is given with the caller's ends that a
 * test reads and writes. Descriptors made on the way are collected in fds_, which owns them until
 * the destructor. A door port also needs a live board, so each gets a thread that relays bytes
 * until its connection ends or the shared stop pipe wakes it. The destructor therefore stops and
 * joins the threads before it closes what they use.
 */
#include "tests/com1_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "testing/loopback_port.h"

namespace murmlix::test {
namespace {

using Kind = Com1Choice::Kind;

const std::string kHanded = std::to_string(kHandedDescriptor);

// The temporary stream is closed at the end of its statement, so the file is complete before its
// name is handed out. The name is relative: whoever opens it must run in the directory the
// fixtures were made in.
std::string drop_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
  return "MURMLIX_DOOR32=" + name;
}

// A write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
// remaining 6. An error, or a write that takes nothing, gives false; a size of 0 gives true.
bool write_all(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, static_cast<std::size_t>(size));
    if (n <= 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

// A board behind its door port: takes the door's connection on listener and carries the bytes
// between it and its end of the caller's line both ways, until the door closes the connection
// or stop is readable.
void carry_the_caller(int listener, int caller, int stop) {
  // Waiting for stop as well as for a connection lets the thread finish when no door ever
  // connects, which would otherwise hang the join in the destructor.
  pollfd waiting[] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
  if (::poll(waiting, 2, -1) <= 0 || waiting[1].revents != 0) return;
  const int door = ::accept(listener, nullptr, nullptr);
  if (door < 0) return;
  for (bool open = true; open;) {
    pollfd ready[] = {{door, POLLIN, 0}, {caller, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(ready, 3, -1) <= 0 || ready[2].revents != 0) break;
    char buffer[4096];
    // The indexes pick the source and destination in ready: door to caller, then caller to door.
    // End of input on either side clears open, so a caller that shuts down its sending side also
    // ends the door's connection, but the other direction still gets its turn in this round.
    for (auto [from, to] : {std::pair(0, 1), std::pair(1, 0)}) {
      if (ready[from].revents == 0) continue;
      const ssize_t n = ::read(ready[from].fd, buffer, sizeof buffer);
      if (n <= 0 || !write_all(ready[to].fd, buffer, n)) open = false;
    }
  }
  ::close(door);
}

}  // namespace

// Hands the descriptor to fds_ for the destructor to close, and returns it so that a call can
// stand inside an expression.
int Com1Lines::keep(int fd) {
  EXPECT_GE(fd, 0);
  fds_.push_back(fd);
  return fd;
}

std::pair<int, int> Com1Lines::socket_pair() {
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  return {keep(ends[0]), keep(ends[1])};
}

// A raw terminal, the door's end (the slave) first.
std::pair<int, int> Com1Lines::terminal_pair() {
  int master = -1;
  int slave = -1;
  // Raw modes turn off echo, line editing and the translation of carriage returns and newlines, so
  // bytes cross the terminal unchanged.
  termios modes{};
  ::cfmakeraw(&modes);
  EXPECT_EQ(::openpty(&master, &slave, nullptr, &modes, nullptr), 0);
  return {keep(slave), keep(master)};
}

// A door port on 127.0.0.1 with its board behind it, the caller on a socket pair to the board.
void Com1Lines::add_door_port(bool telnet) {
  const test::LoopbackPort port = test::loopback_port(1);
  const int listener = keep(port.fd);
  auto [board, caller] = socket_pair();
  // The thread starts at once with copies of the descriptor numbers, so stop_ must already be a
  // pipe and the descriptors must stay open until the thread is joined.
  boards_.emplace_back(carry_the_caller, listener, board, stop_[0]);
  const std::string form = telnet ? "telnet:tcp:" : "tcp:";
  lines_.push_back(
      {.name = form + "HOST:PORT, a door port",
       .kind = Kind::kDoorPort,
       .environment = {"MURMLIX_COM1=" + form + "127.0.0.1:" + std::to_string(port.port())},
       .caller_reads = caller,
       .caller_writes = caller,
       .door_end = board,
       .telnet = telnet,
       .input_can_end = true});
}

Com1Lines::Com1Lines() {
  // Comes first because the door port threads started at the end of this constructor poll its read
  // end.
  EXPECT_EQ(::pipe(stop_), 0);
  {
    // Element 0 of a pipe is its read end: the door reads to_door[0] as descriptor 0 and writes
    // from_door[1] as descriptor 1, while the caller holds the opposite ends.
    int to_door[2];
    int from_door[2];
    EXPECT_EQ(::pipe(to_door), 0);
    EXPECT_EQ(::pipe(from_door), 0);
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) keep(fd);
    lines_.push_back({.name = "stdio on pipes",
                      .kind = Kind::kStandardStreams,
                      .environment = {"MURMLIX_COM1=stdio"},
                      .inherited = {{to_door[0], 0}, {from_door[1], 1}},
                      .caller_reads = from_door[0],
                      .caller_writes = to_door[1],
                      .door_end = from_door[1],
                      .board_reads = to_door[0],
                      .on_console = true,
                      .input_can_end = true});
  }
  {
    auto [door, caller] = socket_pair();
    lines_.push_back({.name = "stdio on a socket pair",
                      .kind = Kind::kStandardStreams,
                      .environment = {"MURMLIX_COM1=stdio"},
                      .inherited = {{door, 0}, {door, 1}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .on_console = true,
                      .input_can_end = true});
  }
  {
    // input_can_end keeps its default of false here, so end_input refuses this line.
    auto [door, caller] = terminal_pair();
    lines_.push_back({.name = "stdio on a terminal",
                      .kind = Kind::kStandardStreams,
                      .environment = {"MURMLIX_COM1=stdio"},
                      .inherited = {{door, 0}, {door, 1}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .on_console = true});
  }
  {
    auto [door, caller] = socket_pair();
    lines_.push_back({.name = "fd:N, a socket",
                      .kind = Kind::kDescriptor,
                      .environment = {"MURMLIX_COM1=fd:" + kHanded},
                      .inherited = {{door, kHandedDescriptor}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .input_can_end = true});
  }
  {
    // The same socket by number and as standard output, as some boards hand it.
    auto [door, caller] = socket_pair();
    lines_.push_back({.name = "fd:N, the socket standard output is",
                      .kind = Kind::kDescriptor,
                      .environment = {"MURMLIX_COM1=fd:" + kHanded},
                      .inherited = {{door, 1}, {door, kHandedDescriptor}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .on_console = true,
                      .input_can_end = true});
  }
  {
    auto [door, caller] = socket_pair();
    // The board's socket in its own flags: the door must leave them so.
    ::fcntl(door, F_SETFL, O_NONBLOCK);
    // O_NONBLOCK belongs to the open file description, which inherited copies share, so a change
    // the door makes to it can be seen through door_end.
    lines_.push_back({.name = "telnet:fd:N",
                      .kind = Kind::kDescriptor,
                      .environment = {"MURMLIX_COM1=telnet:fd:" + kHanded},
                      .inherited = {{door, kHandedDescriptor}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .telnet = true,
                      .input_can_end = true});
  }
  {
    auto [door, caller] = socket_pair();
    lines_.push_back(
        {.name = "DOOR32.SYS type 2",
         .kind = Kind::kDropFile,
         .environment = {drop_file("telnet.sys", "2\r\n" + kHanded + "\r\n38400\r\nThe Board\r\n")},
         .inherited = {{door, kHandedDescriptor}},
         .caller_reads = caller,
         .caller_writes = caller,
         .door_end = door,
         .board_reads = door,
         .telnet = true,
         .input_can_end = true});
  }
  {
    // This file ends its lines with a bare newline and stops after the descriptor, unlike the one
    // above. Descriptor 9 is not among the inherited ones, and choosing it would give kDescriptor
    // instead of kDropFile.
    auto [door, caller] = terminal_pair();
    // The drop file wins over MURMLIX_COM1.
    lines_.push_back(
        {.name = "DOOR32.SYS type 1",
         .kind = Kind::kDropFile,
         .environment = {drop_file("serial.sys", "1\n" + kHanded + "\n"), "MURMLIX_COM1=fd:9"},
         .inherited = {{door, kHandedDescriptor}},
         .caller_reads = caller,
         .caller_writes = caller,
         .door_end = door,
         .board_reads = door});
  }
  {
    // A terminal named by its path, and on standard output, as a board running its doors on
    // the caller's terminal hands it.
    auto [door, caller] = terminal_pair();
    // ttyname returns a buffer that a later call may overwrite, so the path is copied into a
    // string at once.
    lines_.push_back({.name = "a terminal by its path",
                      .kind = Kind::kDevice,
                      .environment = {"MURMLIX_COM1=" + std::string(::ttyname(door))},
                      .inherited = {{door, 0}, {door, 1}},
                      .caller_reads = caller,
                      .caller_writes = caller,
                      .door_end = door,
                      .board_reads = door,
                      .on_console = true});
  }
  add_door_port(false);
  add_door_port(true);
}

// Closing the only write end makes poll report a hangup on stop_[0] to every board thread at once,
// with no byte that one thread could consume before the others. The joins come before the
// remaining closes because the threads still use the listeners and sockets in fds_.
Com1Lines::~Com1Lines() {
  ::close(stop_[1]);
  for (std::thread& board : boards_) board.join();
  ::close(stop_[0]);
  for (int fd : fds_) ::close(fd);
}

void Com1Lines::end_input(const Com1Line& line) {
  ASSERT_TRUE(line.input_can_end) << line.name;
  struct stat status {};
  ASSERT_EQ(::fstat(line.caller_writes, &status), 0);
  if (S_ISSOCK(status.st_mode)) {
    // Only the sending half is shut down, since the same descriptor is also caller_reads and must
    // go on receiving.
    ASSERT_EQ(::shutdown(line.caller_writes, SHUT_WR), 0);
  } else {
    // Taken out of fds_ so that the destructor does not close the number a second time, when it
    // may already belong to another file. The line itself keeps the old number, so its input can
    // be ended only once.
    std::erase(fds_, line.caller_writes);
    ::close(line.caller_writes);
  }
}

}  // namespace murmlix::test
