// The device on a pseudo-terminal, as a BBS hands one to a door. Never a real serial port.
#include "lines/posix_serial_device.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

using Kind = Received::Kind;

// All of a tty's settings as bytes, so that any field left changed shows.
std::string modes_of(int tty) {
  // Zeroed first, so a member that tcgetattr might not fill has the same value in every snapshot.
  termios modes{};
  EXPECT_EQ(::tcgetattr(tty, &modes), 0);
  // Built from pointer and length, so the many NUL bytes inside the struct don't end the string.
  return {reinterpret_cast<const char*>(&modes), sizeof modes};
}

// The device opens the slave side by its path. The test plays the far end on the master and keeps
// its own slave descriptor to look at the tty's settings.
class PosixSerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    // The kernel's own modes for a new terminal, as a door's caller has them.
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_path_ = name;
    // Taken before the device opens the tty, since opening and configuring change the modes.
    modes_at_open_ = modes_of(slave_);
    device_ = open_posix_serial_device(slave_path_);
    device_->configure({});
  }
  void TearDown() override {
    // The device goes first, while the tty it restores is still held open by slave_.
    device_.reset();
    ::close(slave_);
    // The hang-up test closes the master itself and leaves -1 here.
    if (master_ >= 0) ::close(master_);
  }

  // What the other end receives, waiting up to a second for it.
  std::string read_master(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) {
      pollfd ready{master_, POLLIN, 0};
      // The second starts anew for each chunk. On a timeout the bytes so far are returned, so the
      // caller's comparison fails and the test doesn't hang.
      if (::poll(&ready, 1, 1000) <= 0) break;
      char buffer[256];
      // Never asks for more than size, so a surplus byte stays in the terminal for a later poll to
      // find.
      ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, size - bytes.size()));
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  void write_master(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  std::string modes_at_open_;
  std::unique_ptr<SerialDevice> device_;
};

TEST_F(PosixSerialDeviceTest, WhatIsNoTtyIsUnavailable) {
  // A path that can't be opened, a device without terminal settings and a directory.
  for (const char* path : {"/nonexistent/com1", "/dev/null", "/"}) {
    EXPECT_EQ(test::raised_code([&] { open_posix_serial_device(path); }),
              ErrorCode::kDeviceUnavailable)
        << path;
  }
}

TEST(LineTermiosTest, RawBytesAtTheSpeedAndCharacterFormatAsked) {
  // Mark and space parity are both CMSPAR, told apart by PARODD. One and a half stop bits share
  // CSTOPB with two.
  const struct {
    LineSettings line;
    speed_t speed;
    tcflag_t character;  // CSIZE, parity and stop bits
  } cases[] = {
      {{300, Parity::kEven, 7, StopBits::kOne}, B300, CS7 | PARENB},
      {{75, Parity::kNone, 8, StopBits::kTwo}, B75, CS8 | CSTOPB},
      {{1800, Parity::kOdd, 5, StopBits::kOneAndHalf}, B1800, CS5 | PARENB | PARODD | CSTOPB},
      {{19200, Parity::kMark, 6, StopBits::kOne}, B19200, CS6 | PARENB | CMSPAR | PARODD},
      {{110, Parity::kSpace, 8, StopBits::kOne}, B110, CS8 | PARENB | CMSPAR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.speed);
    termios t{};
    // Starts with flags that translate, strip, echo or hold back bytes, so the checks below show
    // they are cleared and not merely absent. CS8 has all the CSIZE bits set: if CS7 were only
    // or-ed in, the size would still read as CS8.
    t.c_iflag = ICRNL | IXON | ISTRIP | IGNPAR;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cflag = CRTSCTS | CS8;
    set_line_termios(t, c.line);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    // On Linux c_cflag holds speed bits too, so only the character format is compared.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.character);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL | CRTSCTS), tcflag_t{CREAD | CLOCAL});
    // PARMRK has the tty mark a bad byte in the input, where IGNPAR would drop it.
    EXPECT_EQ(t.c_iflag, tcflag_t{INPCK | PARMRK});
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag, 0u);
  }
}

// A pseudo-terminal keeps 8 bits and no parity; configuring it again must still work.
TEST_F(PosixSerialDeviceTest, ConfigureTakesOnAPseudoTerminalAgainAndAgain) {
  // Two different speeds, so the second pass can't succeed on what the first one left.
  for (int speed : {1200, 300}) {
    device_->configure({speed, Parity::kEven, 7, StopBits::kOne});
    termios t{};
    ASSERT_EQ(::tcgetattr(slave_, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed == 300 ? B300 : B1200);
    EXPECT_EQ(t.c_iflag, tcflag_t{INPCK | PARMRK});
    EXPECT_EQ(t.c_lflag, 0u);
  }
}

TEST_F(PosixSerialDeviceTest, APseudoTerminalIsALinkWithItsLinesAlwaysOn) {
  device_->set_control_lines(true);
  ModemLines lines = device_->modem_lines();
  EXPECT_TRUE(lines.cts && lines.dsr && lines.cd);
  device_->set_control_lines(false);
  EXPECT_EQ(device_->output_queued(), 0u);
}

TEST_F(PosixSerialDeviceTest, ClosingPutsBackTheModesTheTtyHadAtOpen) {
  device_->configure({1200, Parity::kOdd, 7, StopBits::kTwo});
  device_->set_control_lines(true);
  EXPECT_TRUE(device_->try_write('x'));
  // Without a difference here, the comparison after closing would prove nothing.
  ASSERT_NE(modes_of(slave_), modes_at_open_);
  device_.reset();
  EXPECT_EQ(modes_of(slave_), modes_at_open_);
}

TEST_F(PosixSerialDeviceTest, BytesPassUnchangedAndOnlyOneIsReadAtATime) {
  // If ONLCR stayed on, the \n would arrive as \r\n, making seven bytes of these six.
  const std::string out = "a\r\n\t\xFF\x1A";
  for (char byte : out) EXPECT_TRUE(device_->try_write(static_cast<unsigned char>(byte)));
  EXPECT_EQ(read_master(out.size()), out);
  pollfd more{master_, POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 50), 0) << "nothing but the bytes written";

  EXPECT_EQ(device_->try_read().kind, Kind::kNothing);
  // The length is given because of the NUL. With PARMRK a tty hands over a genuine FFh as two, yet
  // the device must return it once.
  write_master(std::string("a\xFF\r\0,rest", 9));
  std::string in;
  for (int i = 0; i < 5; ++i) {
    device_->wait_for_input(1000);
    Received next = device_->try_read();
    EXPECT_EQ(next.kind, Kind::kByte);
    in.push_back(static_cast<char>(next.byte));
  }
  EXPECT_EQ(in, std::string("a\xFF\r\0,", 5));
  char rest[8];
  // slave_ shares the tty's input queue with the device, so fewer than the 4 bytes of "rest" would
  // mean it had read ahead.
  EXPECT_EQ(::read(slave_, rest, sizeof rest), 4) << "the bytes after are left to the next reader";
}

TEST_F(PosixSerialDeviceTest, WaitForInputSleepsUntilAByteComesAndWakesOnAHangUp) {
  auto start = std::chrono::steady_clock::now();
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    write_master("x");
  });
  device_->wait_for_input(-1);
  caller.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(device_->try_read().byte, 'x');

  ::close(std::exchange(master_, -1));
  // No byte can come any more, so the hang-up itself must end this unlimited wait.
  device_->wait_for_input(-1);
  EXPECT_EQ(test::raised_code([&] { device_->try_read(); }), ErrorCode::kDeviceIoError);
}

TEST(ReceiveErrorWatchTest, CountersTellLineErrorsFromParityErrors) {
  // Starts above zero, because errors counted before the watch began must not be blamed on a byte.
  const ReceiveErrorCounts start{1, 1, 1, 1};
  const struct {
    const char* what;
    std::optional<ReceiveErrorCounts> counts_at_start;
    bool parity_checked;
    bool marked;
    std::optional<ReceiveErrorCounts> now;
    Kind kind;
  } cases[] = {
      {"plain byte", start, true, false, start, Kind::kByte},
      {"parity error", start, true, true, start, Kind::kParityError},
      {"framing error", start, true, true, ReceiveErrorCounts{2, 1, 1, 1}, Kind::kLineError},
      {"break", start, true, true, ReceiveErrorCounts{1, 2, 1, 1}, Kind::kLineError},
      {"overrun", start, true, false, ReceiveErrorCounts{1, 1, 2, 1}, Kind::kLineError},
      {"full buffer", start, true, false, ReceiveErrorCounts{1, 1, 1, 2}, Kind::kBufferOverflow},
      {"mark without parity", start, false, true, start, Kind::kLineError},
      {"no counters, marked byte", std::nullopt, true, true, std::nullopt, Kind::kParityError},
      {"no counters, marked NUL", std::nullopt, true, true, std::nullopt, Kind::kLineError},
      {"no counters, plain byte", std::nullopt, false, false, std::nullopt, Kind::kByte},
  };
  for (const auto& c : cases) {
    ReceiveErrorWatch watch(c.counts_at_start, c.parity_checked);
    // The case's name picks the byte: renaming the one ending in NUL changes what is tested. A
    // break reads as a marked NUL, which is how it is told from a parity error without counters.
    unsigned char byte = std::string_view(c.what).ends_with("NUL") ? 0 : 'x';
    Received got = watch.judge(byte, c.marked, c.now);
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.byte, byte) << c.what;
  }
}

TEST(ReceiveErrorWatchTest, AFramingErrorCountedAheadOfItsMarkIsNotLost) {
  ReceiveErrorWatch watch(ReceiveErrorCounts{}, true);
  const ReceiveErrorCounts framing_error{1, 0, 0, 0};
  // The count has risen from 0 to 1 but 'a' has no mark, so the error belongs to a byte still to
  // come. The marked 'b' uses it up. At 'c' the count is still 1, which leaves parity as the cause
  // of its mark.
  EXPECT_EQ(watch.judge('a', false, framing_error).kind, Kind::kByte);
  EXPECT_EQ(watch.judge('b', true, framing_error).kind, Kind::kLineError);
  EXPECT_EQ(watch.judge('c', true, framing_error).kind, Kind::kParityError);
}

}  // namespace
}  // namespace murmlix
