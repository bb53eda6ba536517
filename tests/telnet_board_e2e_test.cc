// C1 and E as a caller on a telnet board meets them: Debian's telnet client in a
// pseudo-terminal, its screen read through libvterm, calls the tests' board stand-in on
// 127.0.0.1, which runs the door on the caller's socket through a DOOR32.SYS, or on a line of
// its own that it relays: the door port the door connects to, a socket of plain bytes, a
// pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/emulated_screen.h"
#include "tests/process.h"
#include "tests/terminal_session.h"

namespace murmlix::test {
namespace {

constexpr int kLoopbackMissing = 77;
// Code page 437 art in colour, with the byte FFh (a blank in code page 437) among it.
const std::string kRumor =
    "\x1B[1;33m\xDB\xB2\xB1\xB0\x1B[0;36m ROCK\xFFON \x1B[1;31m\xC9\xCD\xBB\x1B[0m";
const std::string kBoardLine = "Back on the board.";

// The board stand-in, its reports read line by line.
class Board {
 public:
  // extra: the stand-in's row and the door's variables.
  Board(const char* option, bool fill, const std::vector<std::string>& extra) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<const char*> args = {BOARD_STAND_IN_PATH, MURMLIX_PATH, option};
    if (fill) args.push_back("--fill");
    for (const std::string& argument : extra) args.push_back(argument.c_str());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execv(args[0], const_cast<char**>(args.data()));
      _exit(127);
    }
    ::close(out[1]);
    reports_ = out[0];
  }
  ~Board() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reports_ >= 0) ::close(reports_);
  }

  // The first report not yet taken that starts with word, its rest (reports of other words stay
  // for their own calls); nullopt after timeout_ms or at the end.
  std::optional<std::string> report(const std::string& word, int timeout_ms = 10000) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
      for (std::size_t start = 0, end; (end = pending_.find('\n', start)) != std::string::npos;
           start = end + 1) {
        const std::string line = pending_.substr(start, end - start);
        if (line.starts_with(word + " ")) {
          pending_.erase(start, end + 1 - start);
          return line.substr(word.size() + 1);
        }
      }
      pollfd ready{reports_, POLLIN, 0};
      if (deadline <= now_ms() || ::poll(&ready, 1, static_cast<int>(deadline - now_ms())) <= 0) {
        return std::nullopt;
      }
      char buffer[256];
      const ssize_t n = ::read(reports_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // The board's exit status, or -1 when it does not end within timeout_ms.
  int wait(int timeout_ms = 10000) {
    const long deadline = now_ms() + timeout_ms;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (now_ms() > deadline) return -1;
      ::usleep(10000);
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int reports_ = -1;
  std::string pending_;
  int status_ = -1;
};

// A call: the board listening, the client connected to it in its pseudo-terminal.
class TelnetBoardE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    write_file("MURMLIX.DAT", data_file_bytes(" 1", {kRumor}));
  }

  // Starts the board and the client; false (test skipped) without a loopback network.
  bool call(const char* option, bool fill = false, const std::vector<std::string>& extra = {}) {
    board_.emplace(option, fill, extra);
    const std::optional<std::string> port = board_->report("port");
    if (!port) {
      if (board_->wait() == kLoopbackMissing) return false;
      ADD_FAILURE() << "the board stand-in reported no port";
      return false;
    }
    client_.emplace(std::vector<std::string>{"/usr/bin/telnet", "127.0.0.1", *port},
                    std::vector<std::string>{"LC_ALL=C"});
    const std::optional<std::string> door = board_->report("door");
    EXPECT_TRUE(door) << "the board never ran the door";
    door_started_ms_ = door ? std::stol(*door) : now_ms();
    return door.has_value();
  }

  // The client's screen as the caller sees it on a terminal of code page 437.
  std::unique_ptr<EmulatedScreen> caller_screen() {
    std::string as_utf8;
    for (char c : client_->output()) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        as_utf8.push_back(c);
      } else {
        as_utf8 += cp437_utf8(byte);
      }
    }
    auto terminal = std::make_unique<EmulatedScreen>();
    terminal->catch_up(as_utf8);
    return terminal;
  }
  // Its rows as UTF-8 without their trailing blanks, down to the last that is not empty.
  std::vector<std::string> screen() {
    const std::unique_ptr<EmulatedScreen> terminal = caller_screen();
    std::vector<std::string> rows;
    for (int row = 1; row <= EmulatedScreen::kRows; ++row) {
      std::string text = terminal->text(row);
      rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  static std::string shown(const std::vector<std::string>& rows) {
    std::ostringstream out;
    for (const std::string& row : rows) out << "|" << row << "\n";
    return out.str();
  }
  // C1 once called: the rumor on the caller's screen in its colours, one FFh for it, the 1Ah,
  // then the board's own line.
  void expect_rumor_then_board(const char* line) {
    ASSERT_TRUE(client_->wait_for("ROCK", 10000));
    const long rumor_ms = now_ms();
    ASSERT_TRUE(client_->wait_for(kBoardLine, 10000));
    const long board_ms = now_ms();
    EXPECT_TRUE(board_->report("ended"));
    EXPECT_EQ(board_->wait(), 0);
    EXPECT_EQ(door_console(), "");

    // The bytes as the client wrote them to the caller's terminal: the rumor whole, one FFh for
    // the FF FF on the wire, the 1Ah, and the board's line after it.
    const std::string& out = client_->output();
    const std::size_t rumor = out.find(kRumor);
    ASSERT_NE(rumor, std::string::npos) << ::testing::PrintToString(out);
    EXPECT_EQ(out.substr(rumor + kRumor.size(), 3), "\x1A\r\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\xFF'), 1);
    EXPECT_GT(out.find(kBoardLine), rumor);

    const std::vector<std::string> rows = screen();
    const std::string expected_art = "█▓▒░ ROCK\u00A0ON ╔═╗";
    const auto art = std::find(rows.begin(), rows.end(), expected_art);
    ASSERT_NE(art, rows.end()) << shown(rows);
    ASSERT_NE(art + 1, rows.end());
    EXPECT_EQ(*(art + 1), kBoardLine) << shown(rows);
    // In the rumor's colours: bright yellow, cyan, bright red.
    const int art_row = static_cast<int>(art - rows.begin()) + 1;
    const std::unique_ptr<EmulatedScreen> terminal = caller_screen();
    EXPECT_EQ(terminal->colour(art_row, 1).foreground, 14);
    EXPECT_EQ(terminal->colour(art_row, 6).foreground, 3);
    EXPECT_EQ(terminal->colour(art_row, 14).foreground, 12);
    std::cout << "C1 screen of the caller, " << line << ":\n" << shown(rows);
    std::cout << "door start to rumor on screen: " << rumor_ms - door_started_ms_
              << " ms, to the board's line: " << board_ms - door_started_ms_ << " ms\n";
  }

  std::string door_console() { return read_file("door.out"); }

  std::optional<Board> board_;
  std::optional<TerminalSession> client_;
  long door_started_ms_ = 0;
};

TEST_F(TelnetBoardE2eTest, TheCallerSeesTheRumorTheEndOfFileAndThenTheBoard) {
  if (!call("C1")) GTEST_SKIP() << "no loopback network";
  expect_rumor_then_board("the caller's socket by DOOR32.SYS");
}

// A board that hands its socket doors no descriptor: it listens on a port of its own
// ({srvPort} in the door's arguments, as ENiGMA's socket doors have it), the door connects,
// and the board relays, speaking telnet to the caller itself.
const std::vector<std::string> kDoorPort = {"--row=door-port",
                                            "MURMLIX_COM1=tcp:127.0.0.1:{srvPort}"};

TEST_F(TelnetBoardE2eTest, TheDoorPortCarriesTheRumorToTheCallerAndThenTheBoard) {
  if (!call("C1", false, kDoorPort)) GTEST_SKIP() << "no loopback network";
  expect_rumor_then_board("the door port");
}

TEST_F(TelnetBoardE2eTest, AnItemTypedInTheClientEndsSerialInputAndTheBoardGoesOn) {
  for (const char* enter : {"\r", ","}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(enter)));
    if (!call("E")) GTEST_SKIP() << "no loopback network";
    client_->type(std::string("hello there") + enter);
    const long typed_ms = now_ms();
    ASSERT_TRUE(board_->report("ended"));
    const long ended_ms = now_ms();
    ASSERT_TRUE(client_->wait_for(kBoardLine, 10000));
    EXPECT_EQ(board_->wait(), 0);
    EXPECT_EQ(door_console(), "");
    const std::vector<std::string> rows = screen();
    EXPECT_EQ(rows.back(), kBoardLine) << shown(rows);
    EXPECT_EQ(client_->output().find("hello"), std::string::npos) << "nothing echoed";
    if (std::string_view(enter) == "\r") {
      std::cout << "E screen of the caller:\n" << shown(rows);
      std::cout << "item typed to the door's end: " << ended_ms - typed_ms << " ms\n";
    }
  }
}

TEST_F(TelnetBoardE2eTest, AnItemTypedInTheClientEndsSerialInputThroughTheDoorPort) {
  for (const char* enter : {"\r", ","}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(enter)));
    if (!call("E", false, kDoorPort)) GTEST_SKIP() << "no loopback network";
    // What follows the item stays unread: the door's close is an end all the same, no reset.
    client_->type(std::string("hello there") + enter + "more");
    const long typed_ms = now_ms();
    ASSERT_TRUE(board_->report("ended"));
    const long ended_ms = now_ms();
    EXPECT_LT(ended_ms - typed_ms, 2000) << "the item, not the carrier's time-out, ended E";
    EXPECT_EQ(board_->report("closed"), "end");
    ASSERT_TRUE(client_->wait_for(kBoardLine, 10000));
    EXPECT_EQ(board_->wait(), 0);
    EXPECT_EQ(door_console(), "");
    EXPECT_EQ(screen().back(), kBoardLine) << shown(screen());
    EXPECT_EQ(client_->output().find("hello"), std::string::npos) << "nothing echoed";
  }
}

// A rumor's FFh through every way boards run doors, as the README's table has them: once at
// the caller with the setting the table gives, twice or with the byte after it lost without.
// Labels: slow
TEST_F(TelnetBoardE2eTest, EveryWayOfRunningADoorShowsAnFFhOnceWithItsSetting) {
  const struct {
    std::string row;
    std::vector<std::string> documented;
    std::vector<std::string> otherwise;
    long ffh_otherwise;
  } rows[] = {
      // The caller's own socket.
      {"socket", {}, {"MURMLIX_TELNET=no"}, 0},
      // A board that relays a socket of plain bytes and still writes type 2.
      {"plain-socket", {"MURMLIX_TELNET=no"}, {}, 2},
      {"door-port",
       {"MURMLIX_COM1=tcp:127.0.0.1:{srvPort}"},
       {"MURMLIX_COM1=telnet:tcp:127.0.0.1:{srvPort}"},
       2},
      // A pseudo-terminal carries plain bytes; a telnet line there is refused.
      {"pty", {"MURMLIX_COM1=stdio"}, {"MURMLIX_COM1=stdio", "MURMLIX_TELNET=yes"}, 0},
      // inetd, or socat without a pseudo-terminal: the caller's telnet socket itself.
      {"stdio-socket", {"MURMLIX_COM1=stdio", "MURMLIX_TELNET=yes"}, {"MURMLIX_COM1=stdio"}, 0},
  };
  for (const auto& row : rows) {
    for (const bool documented : {true, false}) {
      SCOPED_TRACE(row.row + (documented ? ", as documented" : ", otherwise"));
      std::vector<std::string> extra = documented ? row.documented : row.otherwise;
      extra.insert(extra.begin(), "--row=" + row.row);
      if (!call("C1", false, extra)) GTEST_SKIP() << "no loopback network";
      ASSERT_TRUE(board_->report("ended"));
      ASSERT_TRUE(client_->wait_for(kBoardLine, 10000));
      EXPECT_EQ(board_->wait(), 0);
      const std::string& out = client_->output();
      const long ffh = std::count(out.begin(), out.end(), '\xFF');
      if (documented) {
        EXPECT_EQ(ffh, 1);
        EXPECT_NE(out.find(kRumor + "\x1A"), std::string::npos) << ::testing::PrintToString(out);
      } else {
        EXPECT_EQ(ffh, row.ffh_otherwise);
        EXPECT_EQ(out.find(kRumor), std::string::npos) << ::testing::PrintToString(out);
      }
    }
  }
}

// The caller hangs up: C1 in the middle of a send into a full connection ends through its
// handler within the DSR time-out (1 s); E ends through the main handler's line at once.
TEST_F(TelnetBoardE2eTest, ACallerWhoHangsUpReleasesTheNode) {
  const struct {
    const char* option;
    bool fill;
    std::string shown;
    long within_ms;
  } cases[] = {
      {"C1", true, "DEVICE TIMEOUT\nyou are not on-line...\n", 2500},
      {"E", false, std::string(kMainHandlerLine) + "\n", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    if (!call(c.option, c.fill)) GTEST_SKIP() << "no loopback network";
    ::usleep(300000);
    const long hung_up_ms = now_ms();
    ASSERT_EQ(::kill(client_->pid(), SIGKILL), 0);
    ASSERT_TRUE(board_->report("ended", 15000));
    EXPECT_LT(now_ms() - hung_up_ms, c.within_ms);
    EXPECT_EQ(door_console(), c.shown);
    client_.reset();
    EXPECT_EQ(board_->wait(), 0);
  }
}

}  // namespace
}  // namespace murmlix::test
