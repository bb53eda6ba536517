// Every kind of line COM1 may be, stood up as a board hands it to a door: what the door
// inherits and how its settings name it, and the caller at the other end. The tests that run
// the options on every line take them from here, so a new kind of line is run by all of them
// once it has a fixture here (com1_lines_test.cc fails while it has none).
#pragma once

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lines/com1_line.h"
#include "tests/process.h"

namespace murmlix::test {

// The descriptor boards hand over in these fixtures; any number above the standard ones.
inline constexpr int kHandedDescriptor = 5;

// The kinds no test stands up here: the default line is the first UART, which on this machine
// is the kernel's console and must never be opened by a test.
inline constexpr Com1Choice::Kind kKindsWithoutFixture[] = {Com1Choice::Kind::kDefaultDevice};

// One line as a board hands it to a door.
struct Com1Line {
  std::string name;
  Com1Choice::Kind kind;
  std::vector<std::string> environment;
  std::vector<Inherited> inherited = {};
  int caller_reads = -1;
  int caller_writes = -1;
  // The board's copy of the caller's line, which must stay usable afterwards; on a door port
  // the board's end of its caller, whose bytes it carries over the door's connection.
  int door_end = -1;
  // Where the caller's bytes the door does not take stay for the board; -1 on a door port,
  // whose connection is the door's own and takes them along when the door closes it.
  int board_reads = -1;
  bool telnet = false;
  // The door's standard output is the line: its console shares the caller's stream.
  bool on_console = false;
  // The caller can end its input and stay (a socket's shutdown, a pipe's close); a terminal's
  // caller cannot.
  bool input_can_end = false;
};

// The fixtures of every kind, made at construction in the current directory (drop files are
// written there); the descriptors are closed and the door ports' boards stopped when it goes.
class Com1Lines {
 public:
  Com1Lines();
  ~Com1Lines();
  Com1Lines(const Com1Lines&) = delete;
  Com1Lines& operator=(const Com1Lines&) = delete;

  std::span<const Com1Line> all() const { return lines_; }
  // Ends what the caller sends on line (input_can_end), the caller staying on it.
  void end_input(const Com1Line& line);

 private:
  int keep(int fd);
  std::pair<int, int> socket_pair();
  std::pair<int, int> terminal_pair();
  void add_door_port(bool telnet);

  std::vector<int> fds_;
  int stop_[2] = {-1, -1};  // readable once the door ports' boards are to stop
  std::vector<std::thread> boards_;
  std::vector<Com1Line> lines_;
};

}  // namespace murmlix::test
