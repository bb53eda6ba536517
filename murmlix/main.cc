#include <memory>
#include <string>

#include "lines/com1_line.h"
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
  // When COM1 is the console's stream, a caller who stops reading holds the node no longer
  // through the console than through the line.
  murmlix::PosixEnv env(".", [&]() -> std::unique_ptr<murmlix::SerialDevice> {
    bool on_console = false;
    auto line = murmlix::open_com1(murmlix::choose_com1(settings.com1), {}, &on_console);
    if (on_console) terminal.output_sink().bound_stalls(murmlix::kCallerStallLimit);
    return line;
  });
  murmlix::StandardConsole console(terminal);
  murmlix::Context run{env, console.model(), console, console.keyboard()};
  const std::string word = murmlix::option_word(argc, argv);
  murmlix::run_trapped(run, [&] { murmlix::dispatch(run, word); });
  return 0;
}
