/*
 * Tests the undo registry first by plain calls, then through real signals. The direct tests
 * register files in a scratch directory and settings of pseudo-terminals, run an undo and compare
 * the names left or the local flags. The last test forks a child that takes raw mode and holds a
 * half-written temporary, ends it with each ending signal, and inspects the same directory and
 * terminal from the parent.
 */
#include "process/signal_undo.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/temporary_file.h"
#include "process/signals.h"
#include "testing/scratch_directory.h"
#include "tty/terminal_mode.h"

namespace murmlix {
namespace {

using Names = std::vector<std::string>;

// lstat, as the undo itself uses, so both judge the name alike. EXPECT_EQ because ASSERT_EQ cannot
// be used in a function that returns a value.
struct stat status_of(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

class SignalUndoTest : public test::ScratchDirectory {
 protected:
  void SetUp() override {
    test::ScratchDirectory::SetUp();
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
    test::ScratchDirectory::TearDown();
  }
  tcflag_t local_flags() {
    termios now{};
    EXPECT_EQ(::tcgetattr(slave_, &now), 0);
    return now.c_lflag;
  }
  void set_local_flags(tcflag_t flags) {
    termios now{};
    ASSERT_EQ(::tcgetattr(slave_, &now), 0);
    now.c_lflag = flags;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &now), 0);
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(SignalUndoTest, AnEndingUndoRemovesOnlyRegisteredTemporariesStillAtTheirNames) {
  write_file(".OUT.0", "registered");
  write_file(".OUT.1", "released");
  write_file(".OUT.2", "renamed from");
  write_file("OTHER", "another writer's, renamed to .OUT.2 since");
  write_file(".OUT.3", "never registered");
  TemporaryToRemove registered, released, replaced;
  registered.register_file(".OUT.0", status_of(".OUT.0"));
  released.register_file(".OUT.1", status_of(".OUT.1"));
  released.release();
  replaced.register_file(".OUT.2", status_of(".OUT.2"));
  // Puts another inode under a name still registered, so only the inode check keeps .OUT.2 from
  // being removed.
  ASSERT_EQ(::rename("OTHER", ".OUT.2"), 0);

  undo_before_ending();
  EXPECT_EQ(entries(), (Names{".OUT.1", ".OUT.2", ".OUT.3"}));
  EXPECT_EQ(read_file(".OUT.2"), "another writer's, renamed to .OUT.2 since");
}

TEST_F(SignalUndoTest, TerminalSettingsGoBackNewestFirstOnEveryTerminalWhileRegistered) {
  int other_master, other_slave;
  ASSERT_EQ(::openpty(&other_master, &other_slave, nullptr, nullptr, nullptr), 0);
  const tcflag_t found = local_flags();
  termios first{}, other_found{};
  ASSERT_EQ(::tcgetattr(slave_, &first), 0);
  ASSERT_EQ(::tcgetattr(other_slave, &other_found), 0);
  {
    TerminalSettingsToRestore outer(slave_, first, false);
    set_local_flags(found & ~ECHO);
    termios second{};
    ASSERT_EQ(::tcgetattr(slave_, &second), 0);
    TerminalSettingsToRestore other(other_slave, other_found, false);
    termios other_changed = other_found;
    other_changed.c_lflag &= ~ICANON;
    ASSERT_EQ(::tcsetattr(other_slave, TCSANOW, &other_changed), 0);
    {
      // Now one terminal is registered twice: inner holds settings with ECHO already off, outer
      // those found at the start. Inner then outer ends at the found flags; the reverse would
      // leave ECHO off.
      TerminalSettingsToRestore inner(slave_, second, false);
      set_local_flags(found & ~(ECHO | ICANON));
      restore_terminal_modes();
      EXPECT_EQ(local_flags(), found) << "the older settings last";
      termios other_now{};
      ASSERT_EQ(::tcgetattr(other_slave, &other_now), 0);
      EXPECT_EQ(other_now.c_lflag, other_found.c_lflag);
    }
    // The first undo released nothing, so outer is still registered though inner is gone, and must
    // work a second time.
    set_local_flags(found & ~(ECHO | ICANON));
    undo_before_ending();
    EXPECT_EQ(local_flags(), found);
  }
  set_local_flags(found & ~ECHO);
  restore_terminal_modes();
  EXPECT_EQ(local_flags(), found & ~ECHO) << "nothing registered, nothing put back";
  ::close(other_master);
  ::close(other_slave);
}

// The whole path of a signal: the handlers installed as a program does, a replacement half
// written, the terminal in raw mode. Exits 0 only through the handler.
[[noreturn]] void write_until_ended(int terminal, int ready) {
  // Runs in the forked child. The handler leaves by _exit, which runs no destructors, so raw and
  // temporary are undone through the registry or not at all.
  install_signal_handlers();
  TerminalRawMode raw(terminal);
  TemporaryFile temporary("OUT");
  // The ready byte goes out only once everything is in place, so the parent cannot signal too
  // early. Status 2 tells a failed setup from the handler's 0.
  if (::write(temporary.fd(), "half", 4) != 4 || ::write(ready, "r", 1) != 1) ::_exit(2);
  for (;;) ::pause();
}

TEST_F(SignalUndoTest, AnEndingSignalLeavesNoTemporaryAndGivesTheTerminalBack) {
  for (int signal_number : kEndingSignals) {
    SCOPED_TRACE(signal_number);
    write_file("OUT", "old");
    const tcflag_t found = local_flags();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) write_until_ended(slave_, ready[1]);
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so a child that died during setup gives end of file
    // here (0, not 1) instead of a wait without end.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(entries().size(), 2u) << "the temporary, being written";
    // Terminal settings belong to the terminal, not to a process, so the parent sees the child's
    // raw mode through its own descriptor.
    EXPECT_NE(local_flags(), found) << "raw mode, taken";
    ASSERT_EQ(::kill(child, signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by the signal's default action would fail WIFEXITED, so this also shows that
    // the handler ran.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(entries(), Names{"OUT"});
    EXPECT_EQ(read_file("OUT"), "old");
    EXPECT_EQ(local_flags(), found);
  }
}

}  // namespace
}  // namespace murmlix
