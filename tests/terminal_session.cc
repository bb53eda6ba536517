/*
 * Runs a program on a pseudo-terminal of its own and gathers what it writes. The constructor
 * forks. The child takes the slave side as its terminal, while the parent keeps only the master
 * side. Output reaches output_ through read_some alone, which wait_for and wait_exit call, so it
 * is current only as far as one of them has read. wait_exit also reaps the child and sets exited_,
 * which tells the destructor that nothing is left to kill.
 */
#include "tests/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "tests/process.h"

namespace murmlix::test {
namespace {

std::string modes_of(int terminal) {
  // Zeroed first, so that bytes tcgetattr leaves alone do not differ between two calls.
  termios modes{};
  tcgetattr(terminal, &modes);
  std::string bytes(sizeof modes, '\0');
  std::memcpy(bytes.data(), &modes, sizeof modes);
  return bytes;
}

}  // namespace

TerminalSession::TerminalSession(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment_changes, int rows,
                                 int columns) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
    throw std::system_error(errno, std::generic_category(), "openpty");
  modes_at_start_ = modes_of(slave);
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    // Starts a new session with the slave as controlling terminal and as standard input, output
    // and error; without it, neither Ctrl-C nor a resize would signal the program.
    if (login_tty(slave) != 0) _exit(126);
    // An xterm with 24-bit colour unless the test names another terminal: not whatever
    // terminal the tests run from, or none.
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    for (const std::string& change : environment_changes) {
      if (change.find('=') == std::string::npos) {
        unsetenv(change.c_str());
      } else {
        // putenv keeps the pointer, not a copy; the string lives on in the child until execv.
        // Coming after the defaults, a change overrides them.
        putenv(const_cast<char*>(change.c_str()));
      }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit leaves out the exit handlers and buffers inherited from
    // the test process.
    _exit(127);
  }
  // While the parent held the slave open, the master would never report that the program has gone.
  close(slave);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool TerminalSession::read_some(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO once the program has closed the terminal
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool TerminalSession::wait_for(const std::string& text, int timeout_ms, std::size_t from) {
  long deadline = now_ms() + timeout_ms;
  // Searches the gathered output again after each read, so text split between two reads is found.
  while (output_.find(text, from) == std::string::npos) {
    long left = deadline - now_ms();
    if (left <= 0) return false;
    if (!read_some(static_cast<int>(left))) usleep(10000);  // nothing more, or hung up
  }
  return true;
}

void TerminalSession::type(const std::string& keys) {
  ssize_t written = write(master_, keys.data(), keys.size());
  (void)written;
}

void TerminalSession::resize(int rows, int columns) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (ioctl(master_, TIOCSWINSZ, &size) != 0)
    throw std::system_error(errno, std::generic_category(), "TIOCSWINSZ");
}

int TerminalSession::wait_exit(int timeout_ms) {
  long deadline = now_ms() + timeout_ms;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    // exited_ stays false here, so the destructor kills and reaps the program.
    if (now_ms() >= deadline) return -1;
    read_some(20);  // keeps draining, so the program never blocks on a full terminal
  }
  exited_ = true;
  // What the program wrote just before its end may still be waiting in the terminal.
  while (read_some(0)) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TerminalSession::modes() const {
  // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal.
  int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
  std::string bytes = modes_of(slave);
  close(slave);
  return bytes;
}

}  // namespace murmlix::test
