#include "platform/failure_report.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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

// One key without echo, after a short pause and with keys typed ahead thrown away.
void wait_for_key() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  timespec pause{0, 250'000'000};
  nanosleep(&pause, nullptr);
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void report_failure(StandardConsole& standard, const Failure& failure, std::string_view module) {
  Console& console = standard.console();
  console.end_line();
  print_line(console, report_line(failure, module));
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    console.end_line();
    console.item("Hit any key to return to system");
    standard.flush();
    wait_for_key();
    console.end_line();
  }
}

}  // namespace murmlix
