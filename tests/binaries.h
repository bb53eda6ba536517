// Runs the real programs in the current (scratch) directory.
#pragma once

#include <string>
#include <vector>

#include "tests/process.h"

namespace murmlix::test {

// A time of day that faketime pins for whole programs, and the seed it gives.
inline constexpr char kPinnedTime[] = "2026-12-22 12:34:56";
inline constexpr float kPinnedSeed = 45296.0f;

struct Invocation {
  std::vector<std::string> args;
  bool pinned_time = false;
  std::vector<std::string> environment_changes = {};
  std::vector<Inherited> inherited = {};
};

Outcome run_murmlix(const Invocation& run);
Outcome run_brisko(const Invocation& run);

}  // namespace murmlix::test
