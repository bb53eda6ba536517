#include "tests/binaries.h"

#include <filesystem>
#include <string>

namespace murmlix::test {
namespace {

Outcome run_program(const char* path, const Invocation& run) {
  Command command;
  command.argv.push_back(path);
  command.argv.insert(command.argv.end(), run.args.begin(), run.args.end());
  command.directory = std::filesystem::current_path();
  // Raw CP437 bytes and a fixed zone unless a test asks otherwise; COM1 never defaults to the
  // machine's first serial port, which is the system console here.
  command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
  // The library itself, not the faketime command: that one names shared memory after its pid and
  // leaks it when killed, so a later run under a recycled pid fails at its start.
  if (run.pinned_time) {
    command.environment_changes.push_back("LD_PRELOAD=" LIBFAKETIME_PATH);
    command.environment_changes.push_back(std::string("FAKETIME=") + kPinnedTime);
  }
  command.environment_changes.insert(command.environment_changes.end(),
                                     run.environment_changes.begin(),
                                     run.environment_changes.end());
  command.inherited = run.inherited;
  return run_command(command);
}

}  // namespace

Outcome run_murmlix(const Invocation& run) { return run_program(MURMLIX_PATH, run); }
Outcome run_brisko(const Invocation& run) { return run_program(BRISKO_PATH, run); }

}  // namespace murmlix::test
