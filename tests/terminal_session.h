// A program running in a pseudo-terminal, as a sysop or a caller sees it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace murmlix::test {

class TerminalSession {
 public:
  // Starts argv in the current directory with the environment changes ("NAME=value", or "NAME"
  // to unset it), in a window of rows x columns. TERM is xterm-256color and COLORTERM truecolor
  // unless changed.
  TerminalSession(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment_changes, int rows = 25,
                  int columns = 80);
  ~TerminalSession();

  // Reads until the output from byte `from` on contains text; false after timeout_ms without it.
  bool wait_for(const std::string& text, int timeout_ms = 5000, std::size_t from = 0);
  void type(const std::string& keys);
  // Waits for the end of the program; its exit status, or -1 if it had to be killed.
  int wait_exit(int timeout_ms = 5000);
  const std::string& output() const { return output_; }
  // Sets the window size, as a terminal emulator does when its window is resized: the kernel
  // sends SIGWINCH to the foreground process group.
  void resize(int rows, int columns);
  pid_t pid() const { return pid_; }
  // The terminal's modes as the program's side sees them, in a form to compare (as stty -g).
  std::string modes() const;
  // The modes the terminal had before the program started: read once it runs, the program may
  // already have changed them.
  const std::string& modes_at_start() const { return modes_at_start_; }

 private:
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::string modes_at_start_;
  bool exited_ = false;
};

}  // namespace murmlix::test
