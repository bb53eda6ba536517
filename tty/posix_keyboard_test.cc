#include "tty/posix_keyboard.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_keyboard.h"

namespace murmlix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kEsc = "\x1b";
const std::string kUp("\0\x48", 2);
const std::string kDown("\0\x50", 2);
const std::string kF1("\0\x3B", 2);
const std::string kPgUp("\0\x49", 2);

void write_all(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The next key within a second, or "": a lost key fails the test instead of hanging it.
std::string key_within_a_second(Keyboard& keyboard) {
  auto start = Clock::now();
  std::string key;
  while (key.empty() && Clock::now() - start < 1s) {
    key = keyboard.poll();
    if (key.empty()) std::this_thread::sleep_for(1ms);
  }
  return key;
}

// The keys up to the end of input, each taken with wait().
std::vector<std::string> keys_until_end(Keyboard& keyboard) {
  std::vector<std::string> keys;
  try {
    for (;;) keys.push_back(keyboard.wait());
  } catch (const InputEnded&) {
  }
  return keys;
}

class PipeKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
  void TearDown() override {
    ::close(ends_[0]);
    end_script();
  }
  void end_script() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  int reader() const { return ends_[0]; }
  int writer() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
};

TEST_F(PipeKeyboardTest, GivesScriptedKeysOnePerPollThenEnds) {
  write_all(writer(), "ab\r\x1b[Bc\x7f\x1b");
  end_script();
  PosixKeyboard keyboard(reader());
  std::vector<std::string> polled;
  for (int i = 0; i < 7; ++i) polled.push_back(keyboard.poll());
  // The last ESC comes without a pause: nothing can follow it.
  EXPECT_EQ(polled, (std::vector<std::string>{"a", "b", "\r", kDown, "c", "\b", kEsc}));
  EXPECT_THROW(keyboard.poll(), InputEnded);
  EXPECT_THROW(keyboard.wait(), InputEnded);
}

TEST_F(PipeKeyboardTest, PollFindsNothingAtOnceWhileTheWriterIsSilent) {
  PosixKeyboard keyboard(reader());
  auto start = Clock::now();
  EXPECT_EQ(keyboard.poll(), "");
  EXPECT_LT(Clock::now() - start, 20ms);
  write_all(writer(), "z");
  EXPECT_EQ(keyboard.poll(), "z");
}

// Other people's tests script keys with the fake; it must give what the real keyboard gives for
// the same bytes, and end the same way.
TEST_F(PipeKeyboardTest, FakeKeyboardMatchesTheRealOneOnTheSameScript) {
  write_all(writer(), "a\x1b[Ab");
  end_script();
  PosixKeyboard real(reader());
  test::FakeKeyboard fake{"a", kUp};
  fake.type("b");
  EXPECT_EQ(keys_until_end(fake), keys_until_end(real));
  EXPECT_EQ(fake.poll(), "");
}

class PtyKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  bool canonical() const {
    termios settings{};
    EXPECT_EQ(::tcgetattr(slave_, &settings), 0);
    return (settings.c_lflag & ICANON) != 0;
  }
  // Waits until the terminal holds count unread bytes.
  void await_unread(int count) const {
    int unread = 0;
    for (int tries = 0; tries < 1000 && unread < count; ++tries) {
      ASSERT_EQ(::ioctl(slave_, FIONREAD, &unread), 0);
      if (unread < count) std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(unread, count);
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyKeyboardTest, HoldsRawModeAndDecodesTypedKeys) {
  ASSERT_TRUE(canonical());
  {
    PosixKeyboard keyboard(slave_);
    EXPECT_FALSE(canonical());
    write_all(master_, "x\x03\r\x7f\x1b[A\x1bOP\x1b[5;2~");
    std::vector<std::string> keys;
    for (int i = 0; i < 7; ++i) keys.push_back(key_within_a_second(keyboard));
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "\x03", "\r", "\b", kUp, kF1, kPgUp}));
    EXPECT_EQ(keyboard.poll(), "");
  }
  EXPECT_TRUE(canonical());
}

TEST_F(PtyKeyboardTest, SequenceSplitAcrossSlowWritesStillDecodes) {
  const struct {
    std::string first, second;
    std::chrono::milliseconds gap;
  } cases[] = {
      {"\x1b", "[A", 10ms},   // well inside the ESC pause
      {"\x1b[", "A", 200ms},  // once the sequence has begun, it waits for the rest
      {"\x1b[1;5", "A", 200ms},
  };
  PosixKeyboard keyboard(slave_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.substr(1) + " | " + c.second);
    std::thread typist([&] {
      write_all(master_, c.first);
      std::this_thread::sleep_for(c.gap);
      write_all(master_, c.second);
    });
    EXPECT_EQ(keyboard.wait(), kUp);
    typist.join();
    EXPECT_EQ(keyboard.poll(), "");
  }
}

TEST_F(PtyKeyboardTest, LoneEscapeIsTheEscapeKeyOnceThePausePassed) {
  PosixKeyboard keyboard(slave_);
  auto typed = Clock::now();
  write_all(master_, kEsc);
  EXPECT_EQ(keyboard.wait(), kEsc);
  auto waited = Clock::now() - typed;
  EXPECT_GE(waited, PosixKeyboard::kEscapePause);
  EXPECT_LT(waited, 1s);

  // poll() never waits: the ESC comes from a later call, once the pause has passed.
  typed = Clock::now();
  write_all(master_, kEsc);
  await_unread(1);
  EXPECT_EQ(keyboard.poll(), "");
  EXPECT_EQ(key_within_a_second(keyboard), kEsc);
  EXPECT_GE(Clock::now() - typed, PosixKeyboard::kEscapePause);
}

TEST_F(PtyKeyboardTest, AWakerEndsTheWaitEmptyAndTheKeysWaitForTheNextOne) {
  int waker[2];
  ASSERT_EQ(::pipe(waker), 0);
  const auto drain = [&] {
    char byte;
    ASSERT_EQ(::read(waker[0], &byte, 1), 1);
  };
  PosixKeyboard keyboard(slave_);

  // Made readable just before the wait, as by a signal between a check and the poll.
  write_all(waker[1], "w");
  EXPECT_EQ(keyboard.wait_or_wake(waker[0]), "");
  drain();

  // The clock read before the thread starts: however late this thread comes to its wait, the
  // waker is written no sooner than 50 ms after.
  const auto start = Clock::now();
  std::thread signaller([&] {
    std::this_thread::sleep_for(50ms);
    write_all(waker[1], "w");
  });
  EXPECT_EQ(keyboard.wait_or_wake(waker[0]), "");
  EXPECT_GE(Clock::now() - start, 50ms) << "it blocked until the waker";
  signaller.join();

  write_all(master_, "k");
  await_unread(1);
  EXPECT_EQ(keyboard.wait_or_wake(waker[0]), "") << "the waker is served first";
  drain();
  EXPECT_EQ(keyboard.wait_or_wake(waker[0]), "k");
  ::close(waker[0]);
  ::close(waker[1]);
}

TEST_F(PtyKeyboardTest, HangUpEndsInputAfterTheKeysAlreadyRead) {
  PosixKeyboard keyboard(slave_);
  write_all(master_, "ab");
  await_unread(2);
  EXPECT_EQ(keyboard.poll(), "a");
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(keyboard.wait(), "b");
  EXPECT_THROW(keyboard.wait(), InputEnded);
}

// Labels: slow
TEST_F(PtyKeyboardTest, WaitBlocksWithoutUsingCpu) {
  constexpr auto kBlocked = 1s;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      PosixKeyboard keyboard(slave_);
      ::_exit(keyboard.wait() == "k" ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  std::this_thread::sleep_for(kBlocked);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "wait() returned with no key typed";
  write_all(master_, "k");
  rusage usage{};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  auto cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  std::printf("child blocked in wait() for %lld ms, using %lld us of CPU\n",
              static_cast<long long>(std::chrono::milliseconds(kBlocked).count()),
              static_cast<long long>(cpu.count()));
  EXPECT_LT(cpu, 20ms);
}

}  // namespace
}  // namespace murmlix
