// The quick program: a random rumor into murmlix.ans and a banner, for batch files that pass
// no option word. Its command line is ignored.
#include <string>

#include "build_config.h"
#include "startup/posix_program.h"
#include "store/random_pick.h"
#include "store/rumor_output.h"
#include "terminal/failure_report.h"
#include "terminal/line_console.h"

int main() {
  murmlix::PosixProgram<murmlix::LineConsole> program;
  murmlix::LineConsole& console = program.console();
  murmlix::Env& env = program.env();
  try {
    murmlix::write_rumor_output(env, murmlix::random_pick(env));
    murmlix::print_line(console.model(), std::string("Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  ") +
                                             murmlix::build::kBbsPhone + " ]=-");
  } catch (const murmlix::Failure& failure) {
    murmlix::report_failure(console, failure, "BRISKO");
  }
  return 0;
}
