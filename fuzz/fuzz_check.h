// Invariant checks of the fuzz targets. They stay on in every build type (no assert, which
// NDEBUG removes) and abort, so libFuzzer records the input that broke them.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace murmlix {

[[noreturn]] inline void fuzz_check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

}  // namespace murmlix

#define FUZZ_CHECK(condition)         \
  ((condition) ? static_cast<void>(0) \
               : ::murmlix::fuzz_check_failed(#condition, __FILE__, __LINE__))
