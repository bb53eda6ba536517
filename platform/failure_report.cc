#include "platform/failure_report.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace murmlix {
namespace {

std::string report_line(const Failure& failure, std::string_view module) {
  std::string line(message(failure.code()));
  line += " in module ";
  line += module;
  line.append(module.size() < 8 ? 8 - module.size() : 0, ' ');
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", failure.where().segment,
                failure.where().offset);
  line += " at address ";
  line += address;
  return line;
}

}  // namespace

void report_failure(StandardConsole& standard, const Failure& failure, std::string_view module) {
  Console& console = standard.console();
  console.end_line();
  print_line(console, report_line(failure, module));
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    standard.hold_keyboard();
    console.end_line();
    console.item("Hit any key to return to system");
    standard.flush();
    // Keys typed before the report was readable must not dismiss it.
    timespec pause{0, 250'000'000};
    nanosleep(&pause, nullptr);
    tcflush(STDIN_FILENO, TCIFLUSH);
    try {
      standard.keyboard().wait();
    } catch (const InputEnded&) {
      // The terminal went away: nobody is left to read the report.
    }
    console.end_line();
  }
}

}  // namespace murmlix
