// The error traps of a run: the one installed (Context::trap, set by the feature that installs
// it), the lines each shows, and the top of a run, which hands every failure to it.
#pragma once

#include <string_view>

#include "common/channel.h"
#include "common/error.h"
#include "common/keyboard.h"
#include "murmlix/context.h"

namespace murmlix {

inline constexpr std::string_view kMainHandlerLine =
    "Something isn't set right or something fucked up.";
// One line each, for any failure of C1.
inline constexpr std::string_view kSerialHandlerLines[] = {"DEVICE TIMEOUT",
                                                           "you are not on-line..."};

// Shows what the installed trap shows for a failure.
inline void show_trap(Context& run) {
  switch (run.trap) {
    case Trap::kMain:
      print_line(run.console, kMainHandlerLine);
      break;
    case Trap::kSerial:
      for (std::string_view line : kSerialHandlerLines) print_line(run.console, line);
      break;
  }
}

// Runs a feature as the top of a run does: a failure goes to the trap installed at that moment.
// When no key can come again (a piped script ran out, the caller hung up) the run ends with
// nothing to add.
template <typename Feature>
void run_trapped(Context& run, Feature&& feature) {
  try {
    feature();
  } catch (const Failure&) {
    show_trap(run);
  } catch (const InputEnded&) {
  }
}

}  // namespace murmlix
