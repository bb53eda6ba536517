// The start of both programs, each step in the order the next needs it: the standard
// descriptors made safe before anything is opened, the ending signals handled before anything
// they undo is made, the run's settings read once, then the terminal, the console on it and the
// Env on the settings. All of it lives until the end of main.
#pragma once

#include <chrono>

#include "platform/posix_env.h"
#include "platform/posix_terminal.h"
#include "platform/run_settings.h"

namespace murmlix {

// The process made ready for a run: the first steps, which every other one needs.
class ProcessStart {
 protected:
  ProcessStart();
  RunSettings settings_;
};

// ProgramConsole: LineConsole, or StandardConsole for a program with full screens; it is built
// on a Terminal&. read_capabilities: PosixTerminal's, none for a program without full screens.
template <typename ProgramConsole>
class PosixProgram : private ProcessStart {
 public:
  explicit PosixProgram(PosixTerminal::CapabilityReader read_capabilities = nullptr)
      : terminal_(settings_.terminal, read_capabilities),
        console_(terminal_),
        // A COM1 on the console's stream: the console's writes give up on a caller who takes
        // nothing for as long as the line's.
        env_(settings_, [this](std::chrono::milliseconds stall_limit) {
          terminal_.output_sink().bound_stalls(stall_limit);
        }) {}
  PosixProgram(const PosixProgram&) = delete;
  PosixProgram& operator=(const PosixProgram&) = delete;

  ProgramConsole& console() { return console_; }
  PosixEnv& env() { return env_; }

 private:
  PosixTerminal terminal_;
  ProgramConsole console_;
  PosixEnv env_;
};

}  // namespace murmlix
