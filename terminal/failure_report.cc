#include "terminal/failure_report.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace murmlix {
namespace {

// Keys typed before the report was readable must not dismiss it.
constexpr std::chrono::milliseconds kReadingPause{250};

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

void report_failure(LineConsole& standard, const Failure& failure, std::string_view module) {
  Console& console = standard.model();
  console.end_line();
  print_line(console, report_line(failure, module));
  Terminal& terminal = standard.terminal();
  if (!terminal.attended()) return;
  terminal.hold_keys();
  console.end_line();
  console.item("Hit any key to return to system");
  standard.flush();
  terminal.discard_typed_keys(kReadingPause);
  try {
    standard.keyboard().wait();
  } catch (const InputEnded&) {
    // The terminal went away: nobody is left to read the report.
  }
  console.end_line();
}

}  // namespace murmlix
