// Runs a program the way a BBS batch file would, and collects what it printed.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace murmlix::test {

// A soft resource limit (RLIMIT_NOFILE, RLIMIT_FSIZE, ...) the program starts under.
struct ResourceLimit {
  int resource;
  rlim_t soft;
};

// A descriptor of the test's that the program inherits, under the number it expects (0 and 1
// take the place of the standard streams).
struct Inherited {
  int ours;
  int theirs;
};

struct Command {
  std::vector<std::string> argv;                 // argv[0] is the program's path
  std::filesystem::path directory;               // the program's current directory
  std::vector<std::string> environment_changes;  // "NAME=value" added to (or replacing) ours
  std::string input;                             // standard input; empty: /dev/null
  int timeout_ms = 20000;
  std::vector<ResourceLimit> limits = {};  // set in the child before exec
  std::vector<int> closed = {};            // standard descriptors the program starts without
  std::vector<Inherited> inherited = {};
  std::function<void(pid_t)> on_start = {};  // called with the program's id once it runs
};

struct Outcome {
  std::string out;
  std::string err;
  int exit_status = -1;  // -1 when killed or timed out
  bool timed_out = false;
};

Outcome run_command(const Command& command);

// Milliseconds on a clock that never jumps, for the tests' deadlines.
long now_ms();

}  // namespace murmlix::test
