// The stream line on pipes, as a board that runs its doors on pipes joins them to the caller.
#include "lines/stream_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

class StreamLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ::signal(SIGPIPE, SIG_DFL);
    connect();
  }
  void TearDown() override {
    disconnect();
    ::signal(SIGPIPE, previous_);
  }
  void connect() {
    ASSERT_EQ(::pipe(to_door_), 0);
    ASSERT_EQ(::pipe(from_door_), 0);
    ::fcntl(from_door_[0], F_SETFL, O_NONBLOCK);
    line_ = open_stream_line(to_door_[0], from_door_[1]);
  }
  void disconnect() {
    line_.reset();
    for (int fd : {to_door_[0], to_door_[1], from_door_[0], from_door_[1]}) ::close(fd);
  }
  std::string received() {
    std::string bytes;
    char buffer[512];
    for (ssize_t n; (n = ::read(from_door_[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  int to_door_[2] = {-1, -1};
  int from_door_[2] = {-1, -1};
  sighandler_t previous_ = SIG_DFL;
  std::unique_ptr<SerialDevice> line_;
};

TEST_F(StreamLineTest, BytesPassBothWaysWithAllTheirBits) {
  for (unsigned char byte : std::string("\xFF\x8D\r\n\x1A")) EXPECT_TRUE(line_->try_write(byte));
  EXPECT_EQ(line_->output_queued(), 0u);
  EXPECT_EQ(received(), "\xFF\x8D\r\n\x1A");

  EXPECT_EQ(line_->try_read().kind, Received::Kind::kNothing);
  ASSERT_EQ(::write(to_door_[1], "\x8Dz", 2), 2);
  line_->wait_for_input(1000);
  EXPECT_EQ(line_->try_read().byte, 0x8D) << "all 8 bits kept";
  EXPECT_EQ(line_->try_read().byte, 'z');
}

// A board closes the door's input, or its output, when the caller hangs up.
TEST_F(StreamLineTest, TheEndOfTheInputAndAReaderGoneAreAHangUp) {
  const struct {
    const char* what;
    std::string_view left;  // sent before the end, still to be read
    bool output_closed;
  } cases[] = {
      {"the input ended", "", false},
      {"the input ended after a byte", "y", false},
      {"the output's reader gone", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disconnect();
    connect();
    ASSERT_EQ(::write(to_door_[1], c.left.data(), c.left.size()),
              static_cast<ssize_t>(c.left.size()));
    ::close(std::exchange(c.output_closed ? from_door_[0] : to_door_[1], -1));
    if (!c.left.empty()) {
      EXPECT_FALSE(line_->modem_lines().hung_up) << "what came before the end is read first";
      EXPECT_EQ(line_->try_read().byte, 'y');
    }
    const ModemLines lines = line_->modem_lines();
    EXPECT_TRUE(lines.hung_up);
    EXPECT_FALSE(lines.dsr);
    EXPECT_FALSE(lines.cd);
    EXPECT_FALSE(line_->try_write('x')) << "and no SIGPIPE";
    if (!c.output_closed) {
      EXPECT_EQ(test::raised_code([&] { line_->try_read(); }), ErrorCode::kDeviceIoError);
    }
  }
}

// A board that gives a door only its output leaves /dev/null on its input: no caller ends there.
TEST_F(StreamLineTest, AnInputOnDevNullIsNoHangUp) {
  const int null_input = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null_input, 0);
  line_ = open_stream_line(null_input, from_door_[1]);
  EXPECT_FALSE(line_->modem_lines().hung_up);
  EXPECT_TRUE(line_->try_write('x'));
  EXPECT_EQ(received(), "x");
  EXPECT_TRUE(line_->modem_lines().dsr);
  line_.reset();
  ::close(null_input);
}

}  // namespace
}  // namespace murmlix
