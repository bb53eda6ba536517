// C1 and E whose console is the caller's stream (COM1 on standard output) when the caller
// stops reading: the handler's lines find the stream as full as the line did, and the run must
// end anyway, its line and the board's descriptor as they were, on every line that is the door's
// console too (tests/com1_lines.h). The test is the board and the caller, as in
// door_lines_e2e_test.cc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/com1_lines.h"
#include "tests/full_line.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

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
};

// One stalled caller: a line that is the door's console too, and the option run on it.
struct Stalled {
  std::string what;
  std::string option;
  const Com1Line& line;
  long at_least_ms;
  long within_ms;
};

// Labels: slow
TEST_F(StalledConsoleE2eTest, ACallerWhoStopsReadingReleasesTheNodeThroughTheConsoleToo) {
  // C1: the send stalls for the open wait (10 s, counted in 55 ms steps), then the console for
  // 10 s more. E: the caller sends no more (its input ends) but stays and reads nothing, so
  // the main handler's line waits 10 s.
  constexpr long kC1AtLeastMs = 20000 - 55;
  constexpr long kC1WithinMs = 22000;
  constexpr long kEAtLeastMs = 10000;
  constexpr long kEWithinMs = 12000;
  Com1Lines c1_lines;
  Com1Lines e_lines;
  std::vector<Stalled> cases;
  for (const Com1Line& line : c1_lines.all()) {
    if (!line.on_console) continue;
    // A terminal's caller stops reading by stopping its output.
    if (::isatty(line.door_end)) {
      ASSERT_EQ(::tcflow(line.door_end, TCOOFF), 0);
    } else {
      fill(line.door_end);
    }
    cases.push_back({"C1, " + line.name, "C1", line, kC1AtLeastMs, kC1WithinMs});
  }
  for (const Com1Line& line : e_lines.all()) {
    if (!line.on_console || !line.input_can_end) continue;
    fill(line.door_end);
    e_lines.end_input(line);
    cases.push_back({"E, " + line.name, "E", line, kEAtLeastMs, kEWithinMs});
  }

  std::vector<int> flags;
  std::vector<std::string> modes;
  std::vector<std::future<std::pair<Outcome, long>>> runs;
  for (const Stalled& c : cases) {
    flags.push_back(::fcntl(c.line.door_end, F_GETFL));
    modes.push_back(terminal_modes(c.line.door_end));
    runs.push_back(std::async(std::launch::async, [&c] {
      Command command;
      command.argv = {MURMLIX_PATH, c.option};
      command.directory = std::filesystem::current_path();
      command.environment_changes = c.line.environment;
      command.inherited = c.line.inherited;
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
    const int door_end = c.line.door_end;
    EXPECT_EQ(::fcntl(door_end, F_GETFL), flags[i]);
    EXPECT_EQ(terminal_modes(door_end), modes[i]);
    // The board keeps its caller: once the caller reads again, the board's line reaches it.
    if (::isatty(door_end)) ::tcflow(door_end, TCOON);
    std::future<bool> drained =
        std::async(std::launch::async, [&c] { return drained_to(c.line.caller_reads, "board."); });
    const std::string board_line = "Back on the board.";
    EXPECT_EQ(::write(door_end, board_line.data(), board_line.size()),
              static_cast<ssize_t>(board_line.size()));
    EXPECT_TRUE(drained.get());
  }
}

}  // namespace
}  // namespace murmlix::test
