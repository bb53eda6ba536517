// The start of both programs, each step in the order the next needs it: the standard
// descriptors made safe before anything is opened, the ending signals handled before anything
// they undo is made, the run's settings read once, then the terminal, the console on it and the
// Env on the settings, with COM1 as the program opens it. All of it lives until the end of main.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "files/posix_env.h"
#include "process/run_settings.h"
#include "tty/posix_terminal.h"

namespace murmlix {

// The process made ready for a run: the first steps, which every other one needs.
class ProcessStart {
 protected:
  ProcessStart();
  RunSettings settings_;
};

// Opens COM1 as the settings choose it (lines/com1_line.h), and sets console_stall_limit where
// the line is the console's stream: the console's writes then give up on a caller who has taken
// nothing for that long, so that such a caller holds the node no longer through the console
// than through the line.
using Com1LineOpener = std::unique_ptr<SerialDevice> (*)(
    const Com1Settings& settings, std::optional<std::chrono::milliseconds>& console_stall_limit);

// ProgramConsole: LineConsole, or StandardConsole for a program with full screens; it is built
// on a Terminal&. read_capabilities: PosixTerminal's, none for a program without full screens.
// open_line: none for a program without COM1, whose Env then has no line.
template <typename ProgramConsole>
class PosixProgram : private ProcessStart {
 public:
  explicit PosixProgram(PosixTerminal::CapabilityReader read_capabilities = nullptr,
                        Com1LineOpener open_line = nullptr)
      : terminal_(settings_.terminal, read_capabilities),
        console_(terminal_),
        env_(settings_.board_directory, line_opener(open_line)) {}
  PosixProgram(const PosixProgram&) = delete;
  PosixProgram& operator=(const PosixProgram&) = delete;

  ProgramConsole& console() { return console_; }
  PosixEnv& env() { return env_; }

 private:
  PosixEnv::Com1Opener line_opener(Com1LineOpener open_line) {
    if (open_line == nullptr) return {};
    return [this, open_line] {
      std::optional<std::chrono::milliseconds> console_stall_limit;
      std::unique_ptr<SerialDevice> line = open_line(settings_.com1, console_stall_limit);
      if (console_stall_limit) terminal_.output_sink().bound_stalls(*console_stall_limit);
      return line;
    };
  }

  PosixTerminal terminal_;
  ProgramConsole console_;
  PosixEnv env_;
};

}  // namespace murmlix
