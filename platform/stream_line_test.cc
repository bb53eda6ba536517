// The stream line on pipes, as a board that runs its doors on pipes joins them to the caller.
#include "platform/stream_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

// The test plays the board: it writes to to_door_[1] and reads from_door_[0], while the line under
// test holds the other end of each pipe.
class StreamLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(to_door_), 0);
    ASSERT_EQ(::pipe(from_door_), 0);
    ::fcntl(from_door_[0], F_SETFL, O_NONBLOCK);
    // With the default action, a SIGPIPE that the line let through would end the test program, so
    // a write to a closed pipe shows whether the line holds it back.
    previous_ = ::signal(SIGPIPE, SIG_DFL);
    line_ = open_stream_line(to_door_[0], from_door_[1]);
  }
  void TearDown() override {
    line_.reset();
    ::signal(SIGPIPE, previous_);
    // The line leaves its descriptors open, so they are closed here. A test that closes an end
    // early puts -1 in its place, which keeps this loop from closing a number twice.
    for (int fd : {to_door_[0], to_door_[1], from_door_[0], from_door_[1]}) ::close(fd);
  }
  std::string received() {
    std::string bytes;
    char buffer[512];
    // The read end does not block, so the loop stops at an empty pipe (-1) as well as at its end
    // (0).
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

TEST_F(StreamLineTest, TheEndOfTheInputAndAReaderGoneAreAHangUp) {
  ::close(std::exchange(to_door_[1], -1));
  line_->wait_for_input(1000);
  EXPECT_EQ(test::raised_code([&] { line_->try_read(); }), ErrorCode::kDeviceIoError);
  EXPECT_FALSE(line_->modem_lines().cd);

  // A new line on the same descriptors starts with DSR on, although the input is already at its
  // end: only reading that end counts as the hang-up. This leaves the lost reader as the one cause
  // of the change below.
  line_ = open_stream_line(to_door_[0], from_door_[1]);
  EXPECT_TRUE(line_->modem_lines().dsr);
  ::close(std::exchange(from_door_[0], -1));
  EXPECT_FALSE(line_->try_write('x')) << "and no SIGPIPE";
  EXPECT_FALSE(line_->modem_lines().dsr);
}

}  // namespace
}  // namespace murmlix
