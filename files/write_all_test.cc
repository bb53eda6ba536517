#include "files/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace murmlix {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kLimit{200};

long ms_since(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

class WriteAllWithinTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
  void TearDown() override {
    for (int fd : ends_) ::close(fd);
  }
  int reader() const { return ends_[0]; }
  int writer() const { return ends_[1]; }
  // Leaves room bytes free in the pipe, which nobody reads.
  void fill_leaving(std::size_t room) {
    const int flags = ::fcntl(writer(), F_GETFL);
    ::fcntl(writer(), F_SETFL, flags | O_NONBLOCK);
    const std::string page(4096, '.');
    while (::write(writer(), page.data(), page.size()) > 0) {
    }
    ::fcntl(writer(), F_SETFL, flags);
    std::string taken(room, 0);
    ASSERT_EQ(::read(reader(), taken.data(), room), static_cast<ssize_t>(room));
  }
  int ends_[2] = {-1, -1};
};

// A reader that takes a little at a time is waited for, however long the whole write takes.
TEST_F(WriteAllWithinTest, AReaderThatKeepsReadingGetsEveryByte) {
  const std::string bytes(200 * 1024, 'x');
  auto reading = std::async(std::launch::async, [this, size = bytes.size()] {
    std::string got;
    char buffer[16 * 1024];
    while (got.size() < size) {
      ::usleep(50'000);  // a quarter of the limit between reads
      const ssize_t n = ::read(reader(), buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  });
  const auto start = Clock::now();
  EXPECT_TRUE(write_all_within(writer(), bytes, kLimit));
  EXPECT_GT(ms_since(start), 2 * kLimit.count()) << "the write outlasted the limit";
  EXPECT_EQ(reading.get(), bytes);
}

// A reader that takes nothing: a full pipe, and one whose room is less than the bytes, so that
// the write itself is held. Given up, never before the limit; the descriptor's flags as before.
// So too when the program was started with SIGALRM blocked.
TEST_F(WriteAllWithinTest, AReaderThatTakesNothingIsGivenUpOn) {
  const struct {
    std::size_t room;
    bool alarm_blocked;
  } cases[] = {{0, false}, {4096, false}, {4096, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.room << (c.alarm_blocked ? ", SIGALRM blocked" : ""));
    fill_leaving(c.room);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    if (c.alarm_blocked) ::sigprocmask(SIG_BLOCK, &alarm, nullptr);
    const int flags = ::fcntl(writer(), F_GETFL);
    const auto start = Clock::now();
    EXPECT_FALSE(write_all_within(writer(), std::string(64 * 1024, 'y'), kLimit));
    const long elapsed = ms_since(start);
    EXPECT_GE(elapsed, kLimit.count());
    EXPECT_LT(elapsed, 2 * kLimit.count() + 150);
    EXPECT_EQ(::fcntl(writer(), F_GETFL), flags);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    std::string drained(1 << 20, 0);
    ::fcntl(reader(), F_SETFL, O_NONBLOCK);
    while (::read(reader(), drained.data(), drained.size()) > 0) {
    }
    ::fcntl(reader(), F_SETFL, 0);
  }
}

// As in the programs, which ignore SIGPIPE.
TEST_F(WriteAllWithinTest, AReaderGoneIsAFailureAtOnce) {
  const sighandler_t before = ::signal(SIGPIPE, SIG_IGN);
  ::close(ends_[0]);
  ends_[0] = -1;
  const auto start = Clock::now();
  EXPECT_FALSE(write_all_within(writer(), "gone", kLimit));
  EXPECT_LT(ms_since(start), kLimit.count());
  ::signal(SIGPIPE, before);
}

// Once bounded, a sink that was given up on drops what follows at once; unbounded, it waits as
// before for a reader that comes back.
TEST_F(WriteAllWithinTest, ABoundedSinkGivenUpOnDropsTheRestAtOnce) {
  fill_leaving(0);
  DescriptorSink sink(writer());
  sink.bound_stalls(kLimit);
  EXPECT_FALSE(sink.write("first"));
  const auto start = Clock::now();
  EXPECT_FALSE(sink.write("second"));
  EXPECT_LT(ms_since(start), 50);

  DescriptorSink unbounded(writer());
  auto reading = std::async(std::launch::async, [this] {
    ::usleep(3 * kLimit.count() * 1000);
    char buffer[4096];
    return ::read(reader(), buffer, sizeof buffer);
  });
  EXPECT_TRUE(unbounded.write("waited for"));
  EXPECT_GT(reading.get(), 0);
}

}  // namespace
}  // namespace murmlix
