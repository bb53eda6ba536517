// C1 and E on COM1 as a pseudo-terminal, the way a BBS hands a caller's line to a door: the
// test plays the caller at the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"

namespace murmlix::test {
namespace {

const std::string kSerialHandler = "DEVICE TIMEOUT\nyou are not on-line...\n";
const std::string kMainHandler = std::string(kMainHandlerLine) + "\n";

// A caller's line: the program opens the slave by name, the test holds both ends.
class CallerLine {
 public:
  // Raw by default, so what the caller sends before the program opens is kept as is; otherwise
  // with the kernel's modes for a new terminal, as a caller's login line has them.
  explicit CallerLine(bool raw = true) {
    char name[128];
    termios modes{};
    ::cfmakeraw(&modes);
    if (::openpty(&master_, &slave_, name, raw ? &modes : nullptr, nullptr) == 0) path_ = name;
  }
  ~CallerLine() {
    ::close(master_);
    ::close(slave_);
  }

  std::string com1() const { return "MURMLIX_COM1=" + path_; }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What reached the caller: everything up to the first 1Ah, waiting for it up to wait_ms,
  // and whatever is there after it. The program has ended, so a short wait finds any stray.
  std::string received(int wait_ms = 2000) const {
    std::string bytes;
    for (;;) {
      if (bytes.find('\x1A') != std::string::npos) wait_ms = 0;
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, wait_ms) <= 0) return bytes;
      char buffer[512];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // All of the line's settings as bytes, so that any field changed shows.
  std::string modes() const {
    termios modes{};
    EXPECT_EQ(::tcgetattr(slave_, &modes), 0);
    return {reinterpret_cast<const char*>(&modes), sizeof modes};
  }
  // Bytes the caller sent that nobody has read.
  std::string unread() const {
    std::string bytes;
    ::fcntl(slave_, F_SETFL, O_NONBLOCK);
    char buffer[512];
    for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

class SerialE2eTest : public ScratchDirectory {};

TEST_F(SerialE2eTest, ModemSendPutsTheRumorAndEndOfFileOnTheLine) {
  const struct {
    std::string_view rumor;
    std::string_view on_line;
  } cases[] = {
      {"The sysop is a cat.", "The sysop is a cat.\x1A"},
      {"", "\x1A"},
      {"abc\tdef", "abc     def\x1A"},
      {"one\r\ntwo", "one\rtwo\x1A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rumor));
    write_file("MURMLIX.DAT", data_file_bytes(" 1", {std::string(c.rumor)}));
    CallerLine line;
    Outcome outcome = run_murmlix({{"C1"}, false, {line.com1()}});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(line.received(), c.on_line);
  }
}

TEST_F(SerialE2eTest, SerialInputTakesOneItemAndLeavesTheRest) {
  const struct {
    std::string_view sent;
    std::string_view left;
  } cases[] = {
      {"  yes,no\r", "no\r"},
      {"hello\rmore", "more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    CallerLine line;
    line.send(c.sent);
    Outcome outcome = run_murmlix({{"e"}, false, {line.com1()}});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(line.unread(), c.left);
    EXPECT_EQ(line.received(100), "") << "nothing is echoed";
  }
}

// A door hands the caller's terminal over and wants it back as it was; the options set their
// own speed and raw modes on it meanwhile.
TEST_F(SerialE2eTest, EachOptionGivesTheLineItsModesBack) {
  write_file("MURMLIX.DAT", data_file_bytes(" 1", {"The sysop is a cat."}));
  const struct {
    const char* option;
    bool raw;
    std::string_view sent;
  } cases[] = {
      {"C1", true, ""},
      {"C1", false, ""},
      {"E", true, "yes\r"},
      {"E", false, "yes,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.raw ? " on a raw line" : " on a login line"));
    CallerLine line(c.raw);
    line.send(c.sent);
    const std::string before = line.modes();
    Outcome outcome = run_murmlix({{c.option}, false, {line.com1()}});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(line.modes(), before);
  }
}

TEST_F(SerialE2eTest, WithoutADeviceEachOptionShowsItsHandler) {
  for (const char* path : {"./no-such-port", "/dev/null"}) {
    SCOPED_TRACE(path);
    std::vector<std::string> com1 = {std::string("MURMLIX_COM1=") + path};
    Outcome send = run_murmlix({{"C1"}, false, com1});
    EXPECT_EQ(send.out, kSerialHandler);
    EXPECT_EQ(send.exit_status, 0);
    Outcome input = run_murmlix({{"E"}, false, com1});
    EXPECT_EQ(input.out, kMainHandler);
    EXPECT_EQ(input.exit_status, 0);
  }
}

TEST_F(SerialE2eTest, ModemSendWithABrokenDataFileShowsTheSerialHandler) {
  write_file("MURMLIX.DAT", std::string("\xFF\xFF", 2));
  CallerLine line;
  Outcome outcome = run_murmlix({{"C1"}, false, {line.com1()}});
  EXPECT_EQ(outcome.out, kSerialHandler);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(line.received(100), "");
}

}  // namespace
}  // namespace murmlix::test
