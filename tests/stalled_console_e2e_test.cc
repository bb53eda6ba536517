// C1 and E whose console is the caller's stream (COM1 on standard output) when the caller
// stops reading: the handler's lines find the stream as full as the line did, and the run must
// end anyway, its line and the board's descriptor as they were. The test is the board and the
// caller, as in door_lines_e2e_test.cc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/full_line.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

using namespace std::string_literals;

std::string terminal_modes(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return "";
  return {reinterpret_cast<const char*>(&modes), sizeof modes};
}

// Reads whatever fd has until it stays empty for 200 ms, and says whether the last bytes end
// with end.
bool drained_to(int fd, std::string_view end) {
  std::string tail;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) break;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    tail.append(buffer, static_cast<std::size_t>(n));
    if (tail.size() > 256) tail.erase(0, tail.size() - 256);
  }
  return tail.ends_with(end);
}

class StalledConsoleE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    write_file("MURMLIX.DAT", data_file_bytes(" 1", {"a rumor nobody reads"}));
  }
  int keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
    ScratchDirectory::TearDown();
  }
  std::vector<int> fds_;
};

// One stalled caller: how the door inherits the line, where the board's copy is (door_end) and
// where the caller would read.
struct Stalled {
  std::string what;
  std::string option;
  std::vector<std::string> environment;
  std::vector<Inherited> inherited;
  int door_end;
  int caller_reads;
  long at_least_ms;
  long within_ms;
};

// Labels: slow
TEST_F(StalledConsoleE2eTest, ACallerWhoStopsReadingReleasesTheNodeThroughTheConsoleToo) {
  std::vector<Stalled> cases;
  const auto socket_pair = [&] {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    return std::pair(keep(ends[0]), keep(ends[1]));
  };
  const auto pipe_pair = [&] {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    return std::pair(keep(ends[0]), keep(ends[1]));
  };
  // C1: the send stalls for the open wait (10 s, counted in 55 ms steps), then the console for
  // 10 s more. E: the caller sends no more (its input ends) but stays and reads nothing, so
  // the main handler's line waits 10 s.
  constexpr long kC1AtLeastMs = 20000 - 55;
  constexpr long kC1WithinMs = 22000;
  constexpr long kEAtLeastMs = 10000;
  constexpr long kEWithinMs = 12000;
  {
    auto [door, caller] = socket_pair();
    fill(door);
    cases.push_back({"C1, stdio on a socket pair",
                     "C1",
                     {"MURMLIX_COM1=stdio"},
                     {{door, 0}, {door, 1}},
                     door,
                     caller,
                     kC1AtLeastMs,
                     kC1WithinMs});
  }
  {
    auto [from_caller, to_door] = pipe_pair();
    auto [caller_reads, door_writes] = pipe_pair();
    fill(door_writes);
    cases.push_back({"C1, stdio on pipes",
                     "C1",
                     {"MURMLIX_COM1=stdio"},
                     {{from_caller, 0}, {door_writes, 1}},
                     door_writes,
                     caller_reads,
                     kC1AtLeastMs,
                     kC1WithinMs});
  }
  {
    // The same socket by number and as standard output, as some boards hand it.
    auto [door, caller] = socket_pair();
    fill(door);
    cases.push_back({"C1, fd:N the socket standard output is",
                     "C1",
                     {"MURMLIX_COM1=fd:5"},
                     {{door, 1}, {door, 5}},
                     door,
                     caller,
                     kC1AtLeastMs,
                     kC1WithinMs});
  }
  {
    // A terminal whose output is stopped, named by its path and on standard output.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    keep(master);
    keep(slave);
    ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
    cases.push_back({"C1, a stopped terminal by its path",
                     "C1",
                     {"MURMLIX_COM1="s + ::ttyname(slave)},
                     {{slave, 0}, {slave, 1}},
                     slave,
                     master,
                     kC1AtLeastMs,
                     kC1WithinMs});
  }
  {
    auto [door, caller] = socket_pair();
    fill(door);
    ASSERT_EQ(::shutdown(caller, SHUT_WR), 0);
    cases.push_back({"E, stdio on a socket pair",
                     "E",
                     {"MURMLIX_COM1=stdio"},
                     {{door, 0}, {door, 1}},
                     door,
                     caller,
                     kEAtLeastMs,
                     kEWithinMs});
  }
  {
    auto [from_caller, to_door] = pipe_pair();
    auto [caller_reads, door_writes] = pipe_pair();
    fill(door_writes);
    ::close(to_door);
    std::erase(fds_, to_door);
    cases.push_back({"E, stdio on pipes",
                     "E",
                     {"MURMLIX_COM1=stdio"},
                     {{from_caller, 0}, {door_writes, 1}},
                     door_writes,
                     caller_reads,
                     kEAtLeastMs,
                     kEWithinMs});
  }

  std::vector<int> flags;
  std::vector<std::string> modes;
  std::vector<std::future<std::pair<Outcome, long>>> runs;
  for (const Stalled& c : cases) {
    flags.push_back(::fcntl(c.door_end, F_GETFL));
    modes.push_back(terminal_modes(c.door_end));
    runs.push_back(std::async(std::launch::async, [&c] {
      Command command;
      command.argv = {MURMLIX_PATH, c.option};
      command.directory = std::filesystem::current_path();
      command.environment_changes = c.environment;
      command.inherited = c.inherited;
      command.timeout_ms = 30000;
      const long start = now_ms();
      Outcome outcome = run_command(command);
      return std::pair(outcome, now_ms() - start);
    }));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Stalled& c = cases[i];
    SCOPED_TRACE(c.what);
    auto [outcome, elapsed_ms] = runs[i].get();
    std::printf("%s: ended after %ld ms\n", c.what.c_str(), elapsed_ms);
    EXPECT_FALSE(outcome.timed_out) << "held the node for " << elapsed_ms << " ms";
    EXPECT_EQ(outcome.exit_status, 0);
    // Not given up before the caller has taken nothing for the whole time.
    EXPECT_GE(elapsed_ms, c.at_least_ms);
    EXPECT_LT(elapsed_ms, c.within_ms);
    EXPECT_EQ(::fcntl(c.door_end, F_GETFL), flags[i]);
    EXPECT_EQ(terminal_modes(c.door_end), modes[i]);
    // The board keeps its caller: once the caller reads again, the board's line reaches it.
    if (::isatty(c.door_end)) ::tcflow(c.door_end, TCOON);
    std::future<bool> drained =
        std::async(std::launch::async, [&c] { return drained_to(c.caller_reads, "board."); });
    const std::string board_line = "Back on the board.";
    EXPECT_EQ(::write(c.door_end, board_line.data(), board_line.size()),
              static_cast<ssize_t>(board_line.size()));
    EXPECT_TRUE(drained.get());
  }
}

}  // namespace
}  // namespace murmlix::test
