// C1 and E on the lines a board hands a door: a DOOR32.SYS socket or terminal, the standard
// streams, a descriptor by number, a terminal by its path, a door port (every kind of line,
// tests/com1_lines.h). The test is the board and the caller: it keeps the door's end of every
// line, as a board does, and plays the caller at the other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>

#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/loopback_port.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"
#include "tests/com1_lines.h"
#include "tests/fast_clock.h"
#include "tests/full_line.h"

namespace murmlix::test {
namespace {

using namespace std::string_literals;

const std::string kSerialHandler = "DEVICE TIMEOUT\nyou are not on-line...\n";
const std::string kMainHandler = std::string(kMainHandlerLine) + "\n";
// The descriptor boards hand over in these tests; any number above the standard ones.
constexpr int kHandle = 5;
const std::string kRumor = "\x1B[1;33m\xDB\xB2\xB1\xB0 \xFF the sysop is a cat\x1B[0m";

// Descriptors the test holds for the length of a case.
struct Fds {
  std::vector<int> fds;
  ~Fds() {
    for (int fd : fds) ::close(fd);
  }
  int add(int fd) {
    fds.push_back(fd);
    return fd;
  }
  void close(int fd) {
    std::erase(fds, fd);
    ::close(fd);
  }
};

// What the caller got: up to the end when it comes (the 1Ah unless told), waiting up to wait_ms
// for each piece.
std::string received(int fd, int wait_ms = 2000, std::string_view end = "\x1A") {
  std::string bytes;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, bytes.ends_with(end) ? 50 : wait_ms) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Bytes left readable on fd now.
std::string left_on(int fd) { return received(fd, 0); }

void write_bytes(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string terminal_modes(int fd) {
  termios modes{};
  EXPECT_EQ(::tcgetattr(fd, &modes), 0);
  return {reinterpret_cast<const char*>(&modes), sizeof modes};
}

class DoorLinesE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    write_file("MURMLIX.DAT", data_file_bytes(" 1", {kRumor}));
  }

  std::pair<int, int> socket_pair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    return {fds_.add(ends[0]), fds_.add(ends[1])};
  }
  // A loopback TCP connection, the door's end first; buffer sizes as given (0: the system's).
  std::pair<int, int> tcp_pair(int door_sends = 0, int caller_receives = 0) {
    test::LoopbackPort listener = test::loopback_port(1);
    EXPECT_GE(listener.fd, 0);
    const int caller = fds_.add(::socket(AF_INET, SOCK_STREAM, 0));
    // Before the connection, so that the window the caller offers is small from the start.
    if (caller_receives > 0) {
      ::setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &caller_receives, sizeof caller_receives);
    }
    EXPECT_EQ(::connect(caller, listener.name(), sizeof listener.address), 0);
    const int door = fds_.add(::accept(listener.fd, nullptr, nullptr));
    ::close(listener.fd);
    if (door_sends > 0) ::setsockopt(door, SOL_SOCKET, SO_SNDBUF, &door_sends, sizeof door_sends);
    return {door, caller};
  }
  std::pair<int, int> terminal_pair(bool raw = true) {
    int master = -1;
    int slave = -1;
    termios modes{};
    ::cfmakeraw(&modes);
    EXPECT_EQ(::openpty(&master, &slave, nullptr, raw ? &modes : nullptr, nullptr), 0);
    return {fds_.add(slave), fds_.add(master)};
  }
  static std::string door32(std::string_view text, const std::string& name = "DOOR32.SYS") {
    write_file(name, std::string(text));
    return "MURMLIX_DOOR32=" + name;
  }

  Fds fds_;
};

// What only a board's own copy of the line can show: still connected, flags as they were.
void expect_board_keeps_its_caller(const Com1Line& line, int flags_before) {
  EXPECT_EQ(::fcntl(line.door_end, F_GETFL), flags_before);
  write_bytes(line.door_end, "Back on the board.");
  EXPECT_EQ(received(line.caller_reads, 1000, "board."), "Back on the board.");
}

// Runs check on every line at once, each in its own thread: the lines are apart, and a run
// waits mostly on the caller's side.
void on_every_line(const Com1Lines& lines, const std::function<void(const Com1Line&)>& check) {
  std::vector<std::future<void>> runs;
  for (const Com1Line& line : lines.all()) {
    runs.push_back(std::async(std::launch::async, [&check, &line] {
      SCOPED_TRACE(line.name);
      check(line);
    }));
  }
  for (std::future<void>& run : runs) run.get();
}

TEST_F(DoorLinesE2eTest, ModemSendPutsTheRumorOnEveryLineAndTheBoardKeepsItsCaller) {
  on_every_line(Com1Lines(), [](const Com1Line& line) {
    const int flags = ::fcntl(line.door_end, F_GETFL);
    const std::string modes = ::isatty(line.door_end) ? terminal_modes(line.door_end) : "";
    Outcome outcome = run_murmlix({{"C1"}, false, line.environment, line.inherited});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit_status, 0);
    std::string on_line = kRumor + "\x1A";
    // The telnet client takes FF FF for one FFh.
    if (line.telnet) on_line.replace(on_line.find('\xFF'), 1, "\xFF\xFF");
    EXPECT_EQ(received(line.caller_reads), on_line);
    if (!modes.empty()) {
      EXPECT_EQ(terminal_modes(line.door_end), modes);
    }
    expect_board_keeps_its_caller(line, flags);
  });
}

TEST_F(DoorLinesE2eTest, SerialInputTakesOneItemFromEveryLineAndLeavesTheRest) {
  on_every_line(Com1Lines(), [](const Com1Line& line) {
    const int flags = ::fcntl(line.door_end, F_GETFL);
    // A telnet caller's Enter is CR NUL, and a negotiation may come along.
    write_bytes(line.caller_writes, line.telnet ? "\xFF\xFD\x03  yes\r\0next"s : "  yes\rnext"s);
    Outcome outcome = run_murmlix({{"E"}, false, line.environment, line.inherited});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit_status, 0);
    if (line.board_reads >= 0) {
      EXPECT_EQ(left_on(line.board_reads), "next");
    }
    EXPECT_EQ(left_on(line.caller_reads), "") << "nothing echoed, no negotiation answered";
    expect_board_keeps_its_caller(line, flags);
  });
}

// Bad input gets the option's handler at once, and nothing on the line or in the files.
TEST_F(DoorLinesE2eTest, WhatIsNoLineGetsTheHandlerAtOnceWithNothingWritten) {
  std::filesystem::create_directory("dir");
  write_file("plain.txt", "text");
  const int directory = fds_.add(::open("dir", O_RDONLY | O_DIRECTORY));
  const int regular = fds_.add(::open("plain.txt", O_RDONLY));
  auto [socket, socket_caller] = socket_pair();
  auto [terminal, terminal_caller] = terminal_pair();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  fds_.add(pipe_ends[0]);
  fds_.add(pipe_ends[1]);
  const struct {
    const char* what;
    std::string door32;  // drop file contents; "" for none
    std::string com1;
    int given = -1;  // inherited as descriptor 5
  } cases[] = {
      {"no drop file", "", "MURMLIX_DOOR32=missing/DOOR32.SYS"},
      {"a directory for a drop file", "", "MURMLIX_DOOR32=dir"},
      {"line 1 no number", "x\r\n5\r\n", "", socket},
      {"line 2 no number", "2\r\nabc\r\n", "", socket},
      {"no line 2", "2", "", socket},
      {"type 0, local", "0\r\n5\r\n", "", socket},
      {"type 2, descriptor not open", "2\r\n7\r\n", "", socket},
      {"type 2, a directory", "2\r\n5\r\n", "", directory},
      {"type 2, a regular file", "2\r\n5\r\n", "", regular},
      {"type 2, a terminal", "2\r\n5\r\n", "", terminal},
      {"type 1, a socket", "1\r\n5\r\n", "", socket},
      {"type 1, a pipe", "1\r\n5\r\n", "", pipe_ends[1]},
      {"fd:N not open", "", "MURMLIX_COM1=fd:7", socket},
      {"fd:N a regular file", "", "MURMLIX_COM1=fd:5", regular},
      {"fd:N a pipe", "", "MURMLIX_COM1=fd:5", pipe_ends[1]},
      {"fd:N no number", "", "MURMLIX_COM1=fd:five", socket},
      {"telnet:fd:N a terminal", "", "MURMLIX_COM1=telnet:fd:5", terminal},
  };
  const std::string data_file = read_file("MURMLIX.DAT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("DOOR32.SYS");
    std::vector<std::string> environment = {c.com1.empty() ? door32(c.door32) : c.com1};
    if (!c.door32.empty() && c.com1.empty()) environment.push_back("MURMLIX_COM1=fd:5");
    const std::vector<std::string> files_before = entries();
    std::vector<Inherited> inherited;
    if (c.given >= 0) inherited.push_back({c.given, kHandle});
    for (const char* option : {"C1", "E"}) {
      SCOPED_TRACE(option);
      const long start = now_ms();
      Outcome outcome = run_murmlix({{option}, false, environment, inherited});
      // At once: not after the open wait of 10 or 15 s.
      EXPECT_LT(now_ms() - start, 3000);
      EXPECT_EQ(outcome.out, option == std::string("C1") ? kSerialHandler : kMainHandler);
      EXPECT_EQ(outcome.exit_status, 0);
    }
    EXPECT_EQ(entries(), files_before);
    EXPECT_EQ(read_file("MURMLIX.DAT"), data_file);
    if (!c.door32.empty()) {
      EXPECT_EQ(read_file("DOOR32.SYS"), c.door32) << "a drop file is read, never written";
    }
    for (int caller : {socket_caller, terminal_caller}) {
      EXPECT_EQ(left_on(caller), "");
    }
  }
}

// A port on 127.0.0.1 that refuses connections: bound, so nobody else takes it meanwhile, but
// not listening.
int refusing_port(Fds& fds, int& port) {
  const test::LoopbackPort bound = test::loopback_port(std::nullopt);
  EXPECT_GE(bound.fd, 0);
  port = bound.port();
  return fds.add(bound.fd);
}

// A port on 127.0.0.1 that never answers: a listener that accepts nothing, its queue filled by
// connections of the test's, so the kernel drops every further SYN.
void silent_port(Fds& fds, int& port) {
  const int listener = refusing_port(fds, port);
  ASSERT_EQ(::listen(listener, 0), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  for (int i = 0; i < 8; ++i) {
    const int client = fds.add(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd connecting{client, POLLOUT, 0};
    if (::poll(&connecting, 1, 200) == 0) return;  // this one waits: so will the door's
  }
  FAIL() << "the listener's queue never filled";
}

// A door port that takes no connection fails as a missing device does: refused at once, and
// one that never answers at the bound of 5 s, which these cases wait on the fast clock.
TEST_F(DoorLinesE2eTest, ADoorPortThatTakesNoConnectionGetsTheHandler) {
  int refused = 0;
  int silent = 0;
  refusing_port(fds_, refused);
  silent_port(fds_, silent);
  const struct {
    const char* what;
    int port;
    long at_least_ms;
    long within_ms;
  } cases[] = {
      {"refused", refused, 0, 1000},
      {"never answers", silent, real_ms(5000) - 100, real_ms(5000) + 2000},
  };
  for (const auto& c : cases) {
    for (const char* option : {"C1", "E"}) {
      SCOPED_TRACE(::testing::Message() << c.what << " " << option);
      std::vector<std::string> environment = fast_clock();
      environment.push_back("MURMLIX_COM1=tcp:127.0.0.1:" + std::to_string(c.port));
      const long start = now_ms();
      Outcome outcome = run_murmlix({{option}, false, environment});
      EXPECT_GE(now_ms() - start, c.at_least_ms);
      EXPECT_LT(now_ms() - start, c.within_ms);
      EXPECT_EQ(outcome.out, option == std::string("C1") ? kSerialHandler : kMainHandler);
      EXPECT_EQ(outcome.exit_status, 0);
    }
  }
}

// The bound on the real clock.
// Labels: slow
TEST_F(DoorLinesE2eTest, ADoorPortThatNeverAnswersIsGivenUpAfterFiveSeconds) {
  int silent = 0;
  silent_port(fds_, silent);
  const long start = now_ms();
  Outcome outcome =
      run_murmlix({{"C1"}, false, {"MURMLIX_COM1=tcp:127.0.0.1:" + std::to_string(silent)}});
  EXPECT_GE(now_ms() - start, 5000);
  EXPECT_LT(now_ms() - start, 6500);
  EXPECT_EQ(outcome.out, kSerialHandler);
}

// A caller who stops reading: C1 gives up through its handler after the open wait (10 s). The
// cases run at once, each in its own program.
TEST_F(DoorLinesE2eTest, ACallerWhoStopsReadingReleasesTheNodeAfterTheOpenWait) {
  auto [stopped, stopped_caller] = terminal_pair();
  ASSERT_EQ(::tcflow(stopped, TCOOFF), 0);
  auto [full, full_caller] = terminal_pair();
  fill(full);
  auto [unread, unread_caller] = socket_pair();
  fill(unread);
  const struct {
    const char* what;
    std::vector<std::string> environment;
    std::vector<Inherited> inherited;
  } cases[] = {
      {"a terminal whose output is stopped", {"MURMLIX_COM1=fd:5"}, {{stopped, kHandle}}},
      {"a terminal nobody reads", {door32("1\r\n5\r\n")}, {{full, kHandle}}},
      {"a socket nobody reads", {"MURMLIX_COM1=telnet:fd:5"}, {{unread, kHandle}}},
  };
  std::vector<std::future<std::pair<Outcome, long>>> runs;
  for (const auto& c : cases) {
    runs.push_back(std::async(std::launch::async, [&c] {
      std::vector<std::string> environment = fast_clock();
      environment.insert(environment.end(), c.environment.begin(), c.environment.end());
      const long start = now_ms();
      Outcome outcome = run_murmlix({{"C1"}, false, environment, c.inherited});
      return std::pair(outcome, now_ms() - start);
    }));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    auto [outcome, elapsed_ms] = runs[i].get();
    EXPECT_EQ(outcome.out, kSerialHandler);
    // Counted in whole 55 ms steps of the clock from the step the last byte went in.
    EXPECT_GE(elapsed_ms, real_ms(10000 - 55));
    EXPECT_LT(elapsed_ms, real_ms(10000) + 4000);
  }
  ::tcflow(stopped, TCOON);
}

// A caller who hangs up: C1 in the middle of its send ends through its handler within the DSR
// time-out; E ends through the main handler's line at once.
TEST_F(DoorLinesE2eTest, ACallerWhoHangsUpEndsTheOptionThroughItsHandler) {
  const struct {
    const char* option;
    bool terminal;
    const char* com1;
    const std::string& shown;
    long within_ms;
  } cases[] = {
      {"C1", false, "MURMLIX_COM1=telnet:fd:5", kSerialHandler, 2500},
      {"E", false, "MURMLIX_COM1=fd:5", kMainHandler, 1000},
      {"E", true, "MURMLIX_COM1=fd:5", kMainHandler, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.option << (c.terminal ? " on a terminal" : ""));
    auto [door, caller] = c.terminal ? terminal_pair() : socket_pair();
    // The door sends into a full line, so the hang-up comes in the middle of its send.
    if (std::string_view(c.option) == "C1") fill(door);
    auto run = std::async(std::launch::async, [&, door = door] {
      return run_murmlix({{c.option}, false, {c.com1}, {{door, kHandle}}});
    });
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    const long hung_up = now_ms();
    ::shutdown(caller, SHUT_RDWR);
    fds_.close(caller);
    Outcome outcome = run.get();
    EXPECT_LT(now_ms() - hung_up, c.within_ms);
    EXPECT_EQ(outcome.out, c.shown);
  }
}

// The ways a caller is gone from a line: a reset, and a close (or a shutdown) of its end, which
// only a reading end would see.
void hang_up(Fds& fds, int caller, bool reset = false) {
  if (reset) {
    const linger at_once{1, 0};
    ::setsockopt(caller, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
  }
  fds.close(caller);
}

// A caller who hung up before C1 started: no rumor into the closed line and no success, but
// the serial handler's lines at once, for every kind of line a caller can leave. A board that
// gives the door only its output leaves /dev/null on its input: no caller gone there.
TEST_F(DoorLinesE2eTest, ACallerGoneBeforeTheModemSendGetsTheSerialHandlerAtOnce) {
  struct GoneLine {
    std::vector<std::string> environment;
    std::vector<Inherited> inherited = {};
    std::string shown = kSerialHandler;
  };
  const std::pair<const char*, std::function<GoneLine()>> cases[] = {
      {"DOOR32.SYS type 2, a TCP caller who closed",
       [&] {
         auto [door, caller] = tcp_pair();
         hang_up(fds_, caller);
         return GoneLine{{door32("2\r\n5\r\n")}, {{door, kHandle}}};
       }},
      {"fd:N, a TCP caller who reset",
       [&] {
         auto [door, caller] = tcp_pair();
         hang_up(fds_, caller, true);
         return GoneLine{{"MURMLIX_COM1=fd:5"}, {{door, kHandle}}};
       }},
      {"telnet:fd:N, a socket pair whose caller closed",
       [&] {
         auto [door, caller] = socket_pair();
         hang_up(fds_, caller);
         return GoneLine{{"MURMLIX_COM1=telnet:fd:5"}, {{door, kHandle}}};
       }},
      {"stdio, a pipe the board closed on the caller's hang-up",
       [&] {
         int to_door[2];
         EXPECT_EQ(::pipe(to_door), 0);
         ::close(to_door[1]);
         return GoneLine{{"MURMLIX_COM1=stdio"}, {{fds_.add(to_door[0]), 0}}};
       }},
      {"DOOR32.SYS type 1, a terminal whose caller's side closed",
       [&] {
         auto [door, caller] = terminal_pair();
         fds_.close(caller);
         return GoneLine{{door32("1\r\n5\r\n")}, {{door, kHandle}}};
       }},
      {"stdio, output only, input on /dev/null",
       [] {
         return GoneLine{{"MURMLIX_COM1=stdio"}, {}, kRumor + "\x1A"};
       }},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& [what, make_line] : cases) {
      SCOPED_TRACE(::testing::Message() << what << ", round " << round);
      const GoneLine line = make_line();
      const long start = now_ms();
      Outcome outcome = run_murmlix({{"C1"}, false, line.environment, line.inherited});
      EXPECT_EQ(outcome.out, line.shown);
      EXPECT_EQ(outcome.exit_status, 0);
      // Not after the open wait of 10 s: a line whose caller has gone never comes back.
      EXPECT_LT(now_ms() - start, 1000);
    }
  }
}

// A caller who hangs up while C1's rumor waits behind the board's output, which the caller has
// not read (a small receive buffer): the serial handler's lines as soon as the hang-up shows,
// whether the rumor still waits for room, or the line took it and its 1Ah (their close) but the
// caller's window was closed.
TEST_F(DoorLinesE2eTest, ACallerWhoHangsUpInTheMiddleOfALongSendGetsTheSerialHandler) {
  std::string long_rumor;
  while (long_rumor.size() + kRumor.size() <= 510) long_rumor += kRumor;
  write_file("MURMLIX.DAT", data_file_bytes(" 1", {long_rumor}));
  constexpr int kDoorSends = 65536;
  constexpr int kCallerReceives = 4096;
  // How much the board's output fills such a caller's window, measured on a connection of its own.
  const std::size_t window = [&] {
    auto [door, caller] = tcp_pair(kDoorSends, kCallerReceives);
    const std::string plenty(32768, '.');
    EXPECT_EQ(::send(door, plenty.data(), plenty.size(), MSG_DONTWAIT),
              static_cast<ssize_t>(plenty.size()));
    pollfd arrived{caller, POLLIN, 0};
    EXPECT_EQ(::poll(&arrived, 1, 1000), 1);
    ::usleep(50000);  // for the rest of what fits
    int taken = 0;
    EXPECT_EQ(::ioctl(caller, FIONREAD, &taken), 0);
    return static_cast<std::size_t>(taken);
  }();
  const struct {
    const char* what;
    bool terminal;
    bool reset;        // else closed (a terminal) or shut down both ways (a socket)
    bool window_only;  // the board's output fills the caller's window alone, else the line
  } cases[] = {
      {"TCP, the rumor taken, a reset", false, true, true},
      {"TCP, the rumor taken, a shutdown", false, false, true},
      {"TCP, the line full, a reset", false, true, false},
      {"TCP, the line full, a shutdown", false, false, false},
      {"a terminal full, its caller's side closed", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [door, caller] = c.terminal ? terminal_pair() : tcp_pair(kDoorSends, kCallerReceives);
    if (c.window_only) {
      const std::string board_output(window, '.');
      ASSERT_EQ(::send(door, board_output.data(), board_output.size(), MSG_DONTWAIT),
                static_cast<ssize_t>(board_output.size()));
    } else {
      fill(door);
    }
    auto run = std::async(std::launch::async, [&, door = door] {
      return run_murmlix({{"C1"}, false, {"MURMLIX_COM1=fd:5"}, {{door, kHandle}}});
    });
    if (c.window_only) {
      // Hung up once the line has taken the rumor and its 1Ah, none of which has gone out.
      int unsent = 0;
      for (int i = 0; i < 200 && unsent <= static_cast<int>(long_rumor.size()); ++i) {
        ::usleep(10000);
        ASSERT_EQ(::ioctl(door, SIOCOUTQNSD, &unsent), 0);
      }
      ASSERT_EQ(unsent, static_cast<int>(long_rumor.size()) + 1);
    }
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    const long hung_up = now_ms();
    if (c.terminal || c.reset) {
      hang_up(fds_, caller, c.reset);
    } else {
      ASSERT_EQ(::shutdown(caller, SHUT_RDWR), 0);
    }
    Outcome outcome = run.get();
    EXPECT_LT(now_ms() - hung_up, 500);
    EXPECT_EQ(outcome.out, kSerialHandler);
    EXPECT_EQ(outcome.exit_status, 0);
  }
}

// A caller who half-closes once its item is sent has not hung up on E: the item is read first.
TEST_F(DoorLinesE2eTest, ACallerWhoHalfClosesAfterItsItemStillEndsSerialInput) {
  for (bool before_start : {true, false}) {
    for (bool tcp : {true, false}) {
      // The socket as fd:N, and as the standard streams, two descriptors of it.
      for (bool stdio : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << (tcp ? "TCP" : "socket pair") << (stdio ? " on stdio" : " as fd:N")
                     << (before_start ? ", before E starts" : ", while E waits"));
        auto [door, caller] = tcp ? tcp_pair() : socket_pair();
        const auto send_item = [caller = caller] {
          write_bytes(caller, "yes\r");
          ::shutdown(caller, SHUT_WR);
        };
        if (before_start) send_item();
        auto run = std::async(std::launch::async, [door = door, stdio = stdio] {
          if (stdio) {
            return run_murmlix({{"E"}, false, {"MURMLIX_COM1=stdio"}, {{door, 0}, {door, 1}}});
          }
          return run_murmlix({{"E"}, false, {"MURMLIX_COM1=fd:5"}, {{door, kHandle}}});
        });
        if (!before_start) {
          ASSERT_EQ(run.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
          send_item();
        }
        Outcome outcome = run.get();
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.exit_status, 0);
        fds_.close(door);
        EXPECT_EQ(received(caller, 1000), "") << "E's console is the caller's stream on stdio";
      }
    }
  }
}

// An ending signal gives COM1 the settings it had, as a normal end does: C1 in the middle of a
// send, E waiting for the caller.
TEST_F(DoorLinesE2eTest, AnEndingSignalGivesTheLineItsSettingsBack) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    for (const char* option : {"C1", "E"}) {
      SCOPED_TRACE(::testing::Message() << option << " " << strsignal(signal_number));
      auto [door, caller] = terminal_pair(false);
      const std::string before = terminal_modes(door);
      if (std::string_view(option) == "C1") {
        ASSERT_EQ(::tcflow(door, TCOOFF), 0);
      }
      char name[64];
      ASSERT_EQ(::ttyname_r(door, name, sizeof name), 0);
      std::promise<pid_t> started;
      Command command;
      command.argv = {MURMLIX_PATH, option};
      command.directory = std::filesystem::current_path();
      command.environment_changes = {"MURMLIX_COM1="s + name};
      command.on_start = [&](pid_t pid) { started.set_value(pid); };
      auto run = std::async(std::launch::async, [&] { return run_command(command); });
      const pid_t pid = started.get_future().get();
      // Once the option has taken the line, its settings differ.
      for (int i = 0; i < 200 && terminal_modes(door) == before; ++i) ::usleep(10000);
      EXPECT_NE(terminal_modes(door), before);
      ASSERT_EQ(::kill(pid, signal_number), 0);
      Outcome outcome = run.get();
      EXPECT_FALSE(outcome.timed_out);
      EXPECT_EQ(terminal_modes(door), before);
      ::tcflow(door, TCOON);
    }
  }
}

}  // namespace
}  // namespace murmlix::test
