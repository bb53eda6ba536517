// Test helper: the failure an action raises, so a test can compare it with the one expected.
#pragma once

#include <optional>
#include <ostream>

#include "common/error.h"

// Where argument-dependent lookup finds it, so test failures name the code.
namespace murmlix {

inline std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << message(code) << " (" << static_cast<int>(code) << ")";
}

}  // namespace murmlix

namespace murmlix::test {

// The code of the Failure the action raised; nullopt when it raised none.
template <typename Action>
std::optional<ErrorCode> raised_code(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

}  // namespace murmlix::test
