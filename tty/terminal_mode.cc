#include "tty/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "files/errno_error.h"
#include "process/terminal_settings.h"

namespace murmlix {
namespace {

termios raw_settings(termios settings) {
  // Bytes arrive as sent: no CR/LF translation, stripping, parity marks or flow control.
  settings.c_iflag &= ~(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON);
  settings.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

TerminalRawMode::TerminalRawMode(int fd) : fd_(fd) {
  if (!::isatty(fd)) return;
  if (::tcgetattr(fd, &original_) != 0) raise_errno(errno);
  registered_.emplace(fd, original_, false);
  if (set_terminal_settings(fd, raw_settings(original_)) != 0) {
    int error = errno;
    registered_.reset();
    raise_errno(error);
  }
}

TerminalRawMode::~TerminalRawMode() {
  if (active() && holds_terminal(fd_)) set_terminal_settings(fd_, original_);
}

void TerminalRawMode::take_again() {
  // A terminal that went away shows as the end of input at the next read.
  if (active() && holds_terminal(fd_)) set_terminal_settings(fd_, raw_settings(original_));
}

}  // namespace murmlix
