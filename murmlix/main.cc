#include "murmlix/dispatcher.h"
#include "platform/console_signals.h"
#include "platform/posix_env.h"
#include "platform/posix_terminal.h"
#include "platform/standard_descriptors.h"
#include "platform/terminfo_capabilities.h"
#include "terminal/failure_report.h"
#include "terminal/standard_console.h"

int main(int argc, char** argv) {
  murmlix::make_standard_descriptors_safe();
  murmlix::install_signal_handlers();
  murmlix::PosixTerminal terminal(murmlix::capabilities_from_environment);
  murmlix::StandardConsole console(terminal);
  murmlix::Context run{murmlix::posix_env(), console.console(), console, console.keyboard()};
  try {
    murmlix::dispatch(run, murmlix::option_word(argc, argv));
  } catch (const murmlix::Failure& failure) {
    if (!murmlix::run_trap(run, failure)) murmlix::report_failure(console, failure, "MURMLIX");
  } catch (const murmlix::InputEnded&) {
    // No more keys will come (end of a piped script, or the caller hung up): nothing to add.
  }
  return 0;
}
