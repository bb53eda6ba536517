#include "platform/standard_console.h"

#include <signal.h>
#include <unistd.h>

namespace murmlix {

StandardConsole::StandardConsole()
    : output_(STDOUT_FILENO, StreamOutput::Charset::kFromLocale, isatty(STDOUT_FILENO) == 1) {
  console_.set_listener(&output_);
}

void ignore_fatal_signals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace murmlix
