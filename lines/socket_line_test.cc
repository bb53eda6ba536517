// The socket line on a local socket pair: the test is the caller at the other end.
#include "lines/socket_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "testing/loopback_port.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

using namespace std::string_literals;

// What is waiting to be read on fd by now, without waiting for more.
std::string waiting_on(int fd) {
  std::string bytes;
  char buffer[512];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    // A write to a closed socket must not need the programs' own SIGPIPE setting.
    previous_ = ::signal(SIGPIPE, SIG_DFL);
  }
  void TearDown() override {
    ::signal(SIGPIPE, previous_);
    for (int fd : ends_) ::close(fd);
  }

  void reconnect() {
    for (int fd : ends_) ::close(fd);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
  }
  // A loopback TCP connection, the door's end first.
  void reconnect_by_tcp() {
    for (int fd : ends_) ::close(fd);
    test::LoopbackPort listener = test::loopback_port(1);
    ASSERT_GE(listener.fd, 0);
    ends_[1] = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(ends_[1], listener.name(), sizeof listener.address), 0);
    ends_[0] = ::accept(listener.fd, nullptr, nullptr);
    ::close(listener.fd);
    ASSERT_GE(ends_[0], 0);
  }
  int door() const { return ends_[0]; }
  int caller() const { return ends_[1]; }
  void send(std::string_view bytes) {
    ASSERT_EQ(::write(caller(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What reached the caller by now, and what the door has yet to read.
  std::string received() const { return waiting_on(caller()); }
  std::string unread_by_door() const { return waiting_on(door()); }
  // Every byte the caller's item needs, as the port reads it: waiting when none is there.
  std::string read_bytes(SerialDevice& line, std::size_t count) {
    std::string bytes;
    for (int tries = 0; bytes.size() < count && tries < 100; ++tries) {
      Received next = line.try_read();
      if (next.kind == Received::Kind::kNothing) {
        line.wait_for_input(10);
        continue;
      }
      EXPECT_EQ(next.kind, Received::Kind::kByte);
      bytes.push_back(static_cast<char>(next.byte));
    }
    return bytes;
  }

  int ends_[2] = {-1, -1};
  sighandler_t previous_ = SIG_DFL;
};

TEST_F(SocketLineTest, BytesGoOutWholeAndTelnetDoublesOnlyTheByteFf) {
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    auto line = open_socket_line(door(), door(), telnet);
    line->configure({});
    line->set_control_lines(true);
    for (unsigned char byte : std::string("\x1B[1;33m\xDB\xFF\r\n\x1A")) {
      EXPECT_TRUE(line->try_write(byte));
    }
    EXPECT_EQ(received(), "") << "gathered until the port pauses";
    line->pause(0);
    EXPECT_EQ(line->output_queued(), 0u);
    EXPECT_EQ(received(), telnet ? "\x1B[1;33m\xDB\xFF\xFF\r\n\x1A" : "\x1B[1;33m\xDB\xFF\r\n\x1A");
  }
}

TEST_F(SocketLineTest, TelnetInputKeepsOnlyTheCallersDataAndAnswersNothing) {
  const struct {
    std::string sent;
    std::string read;  // the bytes the door reads, up to and with the item's end
    std::string left;  // for the board
  } cases[] = {
      // WILL ECHO, DO NAWS, a window-size subnegotiation, NOP: all dropped.
      {"\xFF\xFB\x01\xFF\xFD\x1Fy\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"
       "e\xFF\xF1s\r\n"
       "next"s,
       "yes\r", "next"},
      {"ab\r\0next"s, "ab\r", "next"},
      {"\xFF\xFF\r\xFF\xFB\x01", "\xFF\r", "\xFF\xFB\x01"},
      {"a\rb", "a\r", "b"},
      {"\n\r", "\n\r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    reconnect();
    auto line = open_socket_line(door(), door(), true);
    send(c.sent);
    EXPECT_EQ(read_bytes(*line, c.read.size()), c.read);
    line.reset();
    EXPECT_EQ(unread_by_door(), c.left);
    EXPECT_EQ(received(), "") << "no negotiation answered, nothing echoed";
  }
}

TEST_F(SocketLineTest, RawInputIsReadAsSentOneByteAtATime) {
  auto line = open_socket_line(door(), door(), false);
  send(std::string("\xFF\xFB\x01\r\0x", 6));
  EXPECT_EQ(read_bytes(*line, 5), std::string("\xFF\xFB\x01\r\0", 5));
  line.reset();
  EXPECT_EQ(unread_by_door(), "x");
}

TEST_F(SocketLineTest, ACallerWhoHangsUpTurnsDsrAndCdOffWithoutASignal) {
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet" : "raw");
    reconnect();
    auto line = open_socket_line(door(), door(), telnet);
    ModemLines lines = line->modem_lines();
    EXPECT_TRUE(lines.cts && lines.dsr && lines.cd);
    send("x");
    ::shutdown(caller(), SHUT_RDWR);
    EXPECT_EQ(line->try_read().byte, 'x') << "what came before the hang-up is still read";
    for (int i = 0; i < 3; ++i) {
      line->try_write('a');
      line->pause(0);
    }
    lines = line->modem_lines();
    EXPECT_FALSE(lines.dsr);
    EXPECT_FALSE(lines.cd);
    EXPECT_FALSE(line->try_write('b'));
    EXPECT_EQ(test::raised_code([&] { line->try_read(); }), ErrorCode::kDeviceIoError);
  }
}

// The caller gone before a byte is written: a write into a connection only its peer has closed
// would succeed. What the caller sent before its end is read first (an item for E).
TEST_F(SocketLineTest, ACallerGoneIsSeenWithoutAWriteOnceItsBytesAreRead) {
  enum class How { kShutDown, kClosed, kTcpClosed, kTcpReset };
  const struct {
    const char* what;
    How how;
  } cases[] = {
      {"shut down for writing", How::kShutDown},
      {"closed", How::kClosed},
      {"TCP, closed", How::kTcpClosed},
      {"TCP, reset", How::kTcpReset},
  };
  for (const auto& c : cases) {
    for (const std::string left : {"", "y"}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << left.size() << " byte left");
      if (c.how == How::kTcpClosed || c.how == How::kTcpReset) {
        reconnect_by_tcp();
      } else {
        reconnect();
      }
      auto line = open_socket_line(door(), door(), false);
      EXPECT_FALSE(line->modem_lines().hung_up);
      if (!left.empty()) send(left);
      if (c.how == How::kTcpReset) {
        const linger at_once{1, 0};
        ASSERT_EQ(::setsockopt(caller(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once), 0);
      }
      if (c.how == How::kShutDown) {
        ASSERT_EQ(::shutdown(caller(), SHUT_WR), 0);
      } else {
        ::close(std::exchange(ends_[1], -1));
      }
      pollfd end{door(), POLLRDHUP, 0};
      ASSERT_EQ(::poll(&end, 1, 1000), 1);
      // A reset takes the bytes with it.
      if (!left.empty() && c.how != How::kTcpReset) {
        EXPECT_TRUE(line->modem_lines().dsr);
        EXPECT_EQ(line->try_read().byte, 'y');
      }
      const ModemLines lines = line->modem_lines();
      EXPECT_TRUE(lines.hung_up);
      EXPECT_FALSE(lines.dsr);
      EXPECT_FALSE(lines.cd);
      EXPECT_FALSE(line->try_write('a'));
    }
  }
}

TEST_F(SocketLineTest, TheDescriptorKeepsItsFlagsAndStaysConnected) {
  for (int flags : {O_RDWR, O_RDWR | O_NONBLOCK}) {
    ASSERT_EQ(::fcntl(door(), F_SETFL, flags), 0);
    const int before = ::fcntl(door(), F_GETFL);
    {
      auto line = open_socket_line(door(), door(), true);
      line->try_write('a');
      line->pause(0);
      send("b");
      read_bytes(*line, 1);
    }
    EXPECT_EQ(::fcntl(door(), F_GETFL), before);
    EXPECT_EQ(received(), "a");
    ASSERT_EQ(::write(door(), "board", 5), 5) << "not shut down";
    EXPECT_EQ(received(), "board");
  }
}

}  // namespace
}  // namespace murmlix
