// Turns a failed system call's errno into the failure the programs report.
#pragma once

#include <source_location>

#include "common/error.h"

namespace murmlix {

ErrorCode error_code_for_errno(int error_number);

[[noreturn]] void raise_errno(int error_number,
                              const std::source_location& where = std::source_location::current());

}  // namespace murmlix
