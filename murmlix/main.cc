/*
 * Sets up the process, builds the run from a terminal, an environment on the current directory and
 * a console, then dispatches the option word under the traps.
 */
#include <string>
#include <utility>

#include "murmlix/dispatcher.h"
#include "murmlix/traps.h"
#include "platform/posix_env.h"
#include "platform/posix_terminal.h"
#include "platform/run_settings.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"
#include "platform/terminfo_capabilities.h"
#include "terminal/standard_console.h"

int main(int argc, char** argv) {
  murmlix::make_standard_descriptors_safe();
  murmlix::install_signal_handlers();
  murmlix::RunSettings settings = murmlix::read_run_settings();
  murmlix::PosixTerminal terminal(settings.terminal, murmlix::read_terminal_capabilities);
  // The terminal comes first: it uses settings.terminal before the settings are moved away, and it
  // outlives env, which is given a pointer to its output sink.
  murmlix::PosixEnv env(std::move(settings), ".", &terminal.output_sink());
  murmlix::StandardConsole console(terminal);
  murmlix::Context run{env, console.model(), console, console.keyboard()};
  const std::string word = murmlix::option_word(argc, argv);
  murmlix::run_trapped(run, [&] { murmlix::dispatch(run, word); });
  return 0;
}
