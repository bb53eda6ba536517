#include "tests/binaries.h"

#include <filesystem>

namespace murmlix::test {
namespace {

Outcome run_program(const char* path, const Invocation& run) {
  Command command;
  if (run.pinned_time) command.argv = {"/usr/bin/faketime", "-f", kPinnedTime};
  command.argv.push_back(path);
  command.argv.insert(command.argv.end(), run.args.begin(), run.args.end());
  command.directory = std::filesystem::current_path();
  // Raw CP437 bytes and a fixed zone unless a test asks otherwise; COM1 never defaults to the
  // machine's first serial port, which is the system console here.
  command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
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
