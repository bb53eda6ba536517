// A program's clock kClockRate times as fast: libfaketime, preloaded, runs the monotonic clock
// and the sleeps fast, so the credits' fades and the pauses between lookups of a replaced file
// take a fraction of their time. The programs know nothing of it and ship no hook for it; one
// credits test keeps the real clock and its timing.
#pragma once

#include <string>
#include <vector>

namespace murmlix::test {

inline constexpr int kClockRate = 10;

// The environment changes ("NAME=value") that run a program on the fast clock, after the
// preloaded library named if one is. The files' times stay the kernel's: only the clock's own
// readings run ahead.
inline std::vector<std::string> fast_clock(const std::string& preloaded_first = "") {
  const std::string preload = preloaded_first.empty() ? "" : preloaded_first + ":";
  return {"LD_PRELOAD=" + preload + LIBFAKETIME_PATH, "FAKETIME=+0 x" + std::to_string(kClockRate),
          "NO_FAKE_STAT=1"};
}

// A span of the program's time as the test waits it on its own, real clock.
inline int real_ms(int program_ms) { return program_ms / kClockRate; }

}  // namespace murmlix::test
