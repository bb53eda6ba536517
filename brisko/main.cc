// The quick program: a random rumor into murmlix.ans and a banner, for batch files that pass
// no option word. Its command line is ignored.
#include <string>

#include "build_config.h"
#include "platform/posix_env.h"
#include "platform/posix_terminal.h"
#include "platform/run_settings.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"
#include "store/random_pick.h"
#include "store/rumor_output.h"
#include "terminal/failure_report.h"

int main() {
  murmlix::make_standard_descriptors_safe();
  murmlix::install_signal_handlers();
  murmlix::RunSettings settings = murmlix::read_run_settings();
  murmlix::PosixTerminal terminal(settings.terminal);
  murmlix::LineConsole console(terminal);
  murmlix::PosixEnv env(".");
  try {
    murmlix::write_rumor_output(env, murmlix::random_pick(env));
    murmlix::print_line(console.model(), std::string("Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  ") +
                                             murmlix::build::kBbsPhone + " ]=-");
  } catch (const murmlix::Failure& failure) {
    murmlix::report_failure(console, failure, "BRISKO");
  }
  return 0;
}
