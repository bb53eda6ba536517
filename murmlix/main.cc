/*
 * Sets up the terminal program, gathers its parts into a Context and dispatches the option word
 * inside run_trapped. The program object comes first because the environment, console and keyboard
 * are all obtained through it.
 */
#include <string>

#include "lines/com1_line.h"
#include "murmlix/dispatcher.h"
#include "murmlix/traps.h"
#include "startup/posix_program.h"
#include "terminal/standard_console.h"
#include "tty/terminfo_capabilities.h"

int main(int argc, char** argv) {
  murmlix::PosixProgram<murmlix::StandardConsole> program(murmlix::read_terminal_capabilities,
                                                          murmlix::open_com1_line);
  murmlix::StandardConsole& console = program.console();
  murmlix::Context run{program.env(), console.model(), console, console.keyboard()};
  const std::string word = murmlix::option_word(argc, argv);
  murmlix::run_trapped(run, [&] { murmlix::dispatch(run, word); });
  return 0;
}
