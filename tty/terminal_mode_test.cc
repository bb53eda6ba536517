#include "tty/terminal_mode.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "process/terminal_settings.h"

namespace murmlix {
namespace {

// Every field of the settings, as `stty -g` lists them, so a comparison misses nothing.
std::string settings_text(const termios& settings) {
  char field[32];
  std::snprintf(field, sizeof field, "%x:%x:%x:%x:%x", settings.c_iflag, settings.c_oflag,
                settings.c_cflag, settings.c_lflag, settings.c_line);
  std::string text = field;
  for (cc_t c : settings.c_cc) {
    std::snprintf(field, sizeof field, ":%x", c);
    text += field;
  }
  std::snprintf(field, sizeof field, ":%x:%x", cfgetispeed(&settings), cfgetospeed(&settings));
  return text + field;
}

termios settings_of(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

// Reads exactly count bytes, or what came within a second.
std::string read_bytes(int fd, std::size_t count) {
  std::string bytes;
  pollfd ready{fd, POLLIN, 0};
  while (bytes.size() < count && ::poll(&ready, 1, 1000) == 1) {
    char buffer[64];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

bool readable_within(int fd, int timeout_ms) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, timeout_ms) == 1;
}

// A pseudo-terminal in cooked mode with every input change raw mode makes switched on, and a
// few unrelated settings raw mode must leave alone.
class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios cooked = settings_of(slave_);
    cooked.c_iflag |= BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXANY;
    cooked.c_lflag |= ECHO | ICANON | ISIG | IEXTEN | ECHOE;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_cc[VMIN] = 4;
    cooked.c_cc[VTIME] = 7;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked), 0);
    cooked_ = settings_of(slave_);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }

  std::string current() const { return settings_text(settings_of(slave_)); }
  std::string cooked() const { return settings_text(cooked_); }

  int master_ = -1;
  int slave_ = -1;
  termios cooked_{};
};

TEST_F(TerminalModeTest, RawModeHandsKeysOverAsBytesThenGivesTheSettingsBack) {
  {
    TerminalRawMode raw(slave_);
    ASSERT_TRUE(raw.active());
    termios settings = settings_of(slave_);
    EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_iflag & (BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON), 0u);
    EXPECT_EQ(settings.c_cc[VMIN], 1);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
    EXPECT_EQ(settings.c_oflag, cooked_.c_oflag);
    EXPECT_EQ(settings.c_cflag, cooked_.c_cflag);
    EXPECT_NE(settings.c_iflag & IXANY, 0u);
    EXPECT_NE(settings.c_lflag & ECHOE, 0u);

    // Enter, Ctrl-C, Ctrl-S, Ctrl-Q, a byte with the high bit, all as typed, one at a time.
    const std::string keys = "\r\x03\x13\x11\xff\n";
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    EXPECT_EQ(read_bytes(slave_, keys.size()), keys);
    EXPECT_FALSE(readable_within(master_, 100)) << "keys were echoed";

    // Output still starts a new line at column 1.
    ASSERT_EQ(::write(slave_, "a\nb", 3), 3);
    EXPECT_EQ(read_bytes(master_, 4), "a\r\nb");
  }
  EXPECT_EQ(current(), cooked());
}

TEST_F(TerminalModeTest, RestoreGivesBackEveryTerminalAndUndoesNestingNewestFirst) {
  int other_master, other_slave;
  ASSERT_EQ(::openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
  const std::string other_cooked = settings_text(settings_of(other_slave));
  {
    TerminalRawMode outer(slave_);
    TerminalRawMode inner(slave_);  // saves the raw settings of outer
    TerminalRawMode other(other_slave);
    restore_terminal_modes();
    EXPECT_EQ(current(), cooked());
    EXPECT_EQ(settings_text(settings_of(other_slave)), other_cooked);
  }
  EXPECT_EQ(current(), cooked());
  ::close(other_master);
  ::close(other_slave);
}

TEST_F(TerminalModeTest, TakeAgainPutsRawModeBackOverTheModesAShellGaveMeanwhile) {
  TerminalRawMode raw(slave_);
  const std::string raw_settings = current();
  ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked_), 0);  // a shell's, while the program stopped
  raw.take_again();
  EXPECT_EQ(current(), raw_settings);
}

// A job of a job-control shell, run in the background: it must not touch the terminal (the
// kernel would stop it with SIGTTOU). Exits with the first check that failed.
int job_in_the_background(int terminal, int go_on) {
  // Until the shell gives it the terminal.
  for (int tries = 0; ::tcgetpgrp(terminal) != ::getpgrp(); ++tries) {
    if (tries == 5000) return 10;
    ::usleep(1000);
  }
  TerminalRawMode raw(terminal);
  const std::string raw_settings = settings_text(settings_of(terminal));
  if (!holds_terminal(terminal)) return 11;
  char byte;
  if (::write(go_on, "r", 1) != 1 || ::read(go_on, &byte, 1) != 1) return 12;  // now behind
  if (holds_terminal(terminal)) return 13;
  restore_terminal_modes();
  raw.take_again();
  if (settings_text(settings_of(terminal)) != raw_settings) return 14;
  if (::write(go_on, "b", 1) != 1 || ::read(go_on, &byte, 1) != 1) return 15;  // in front again
  return holds_terminal(terminal) ? 0 : 16;
}

// Waits for the job's next message; false if the job stopped (or ended) instead.
bool hear_from(pid_t job, int channel) {
  for (;;) {
    if (readable_within(channel, 10)) {
      char byte;
      return ::read(channel, &byte, 1) == 1;
    }
    siginfo_t changed{};
    ::waitid(P_PID, job, &changed, WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    if (changed.si_pid != 0) return false;
  }
}

// The shell: a session on the terminal, with the job in a process group of its own.
int shell_with_a_job(int terminal) {
  int channel[2];
  if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) return 20;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, channel) != 0) return 21;
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::_exit(job_in_the_background(terminal, channel[1]));
  }
  ::setpgid(job, job);
  ::signal(SIGTTOU, SIG_IGN);  // the shell sets the foreground from behind
  const bool went_through = ::tcsetpgrp(terminal, job) == 0 && hear_from(job, channel[0]) &&
                            ::tcsetpgrp(terminal, ::getpgrp()) == 0 &&
                            ::write(channel[0], "g", 1) == 1 && hear_from(job, channel[0]) &&
                            ::tcsetpgrp(terminal, job) == 0 && ::write(channel[0], "g", 1) == 1;
  int status = 0;
  if (!went_through) {
    siginfo_t how{};
    ::waitid(P_PID, job, &how, WEXITED | WSTOPPED | WNOHANG | WNOWAIT);
    ::kill(job, SIGKILL);  // stopped or stuck, it ends here
    ::waitpid(job, &status, 0);
    if (how.si_pid != 0 && how.si_code == CLD_STOPPED) return 23;  // by SIGTTOU, in the background
    return WIFEXITED(status) ? WEXITSTATUS(status) : 22;
  }
  if (::waitpid(job, &status, 0) != job) return 24;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 25;
}

TEST_F(TerminalModeTest, AJobInTheBackgroundNeitherRestoresNorTakesItsTerminalAgain) {
  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) ::_exit(shell_with_a_job(slave_));
  int status = 0;
  ASSERT_EQ(::waitpid(shell, &status, 0), shell);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed (23: stopped by SIGTTOU)";
  EXPECT_EQ(current(), cooked()) << "given back at the end, from the foreground";
}

void restore_and_end(int) {
  restore_terminal_modes();
  ::_exit(3);
}

TEST_F(TerminalModeTest, SignalHandlerRestoresTheTerminalOfAProgramItEnds) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalRawMode raw(slave_);
    struct sigaction action {};
    action.sa_handler = restore_and_end;
    ::sigaction(SIGTERM, &action, nullptr);
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(settings_of(slave_).c_lflag & ICANON, 0u) << "the child holds raw mode";

  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "status " << status;
  EXPECT_EQ(current(), cooked());
}

TEST(TerminalModeOnPipeTest, IsInactiveWhenNotATerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(TerminalRawMode(ends[0]).active());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace murmlix
