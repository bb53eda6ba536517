/*
 * Checks the size query on a pipe, which has no window, and on a pseudo-terminal whose window the
 * test sets itself, so the result does not depend on where the tests run.
 */
#include "tty/terminal_size.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace murmlix {
namespace {

TEST(TerminalSizeTest, IsUnknownOffATerminal) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(terminal_size(pipe_ends[1]), std::nullopt);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(TerminalSizeTest, ReadsTheWindowOfAPseudoTerminal) {
  // O_NOCTTY, here and on the open below, keeps the pseudo-terminal from becoming the process's
  // controlling terminal.
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(::grantpt(controller), 0);
  ASSERT_EQ(::unlockpt(controller), 0);
  const int terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  struct Size {
    unsigned short rows;
    unsigned short columns;
    std::optional<std::pair<int, int>> reported;
  };
  const Size kSizes[] = {
      {30, 100, std::pair{30, 100}}, {0, 0, std::nullopt}, {25, 0, std::nullopt}};
  for (const Size& size : kSizes) {
    winsize window{};
    window.ws_row = size.rows;
    window.ws_col = size.columns;
    // Set on the controller, read on the other end: the pair shares one window size.
    ASSERT_EQ(::ioctl(controller, TIOCSWINSZ, &window), 0);
    EXPECT_EQ(terminal_size(terminal), size.reported);
  }
  ::close(terminal);
  ::close(controller);
}

}  // namespace
}  // namespace murmlix
