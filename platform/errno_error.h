// Turns a failed system call's errno into the failure the programs report.
#pragma once

#include "common/error.h"

namespace murmlix {

ErrorCode error_code_for_errno(int error_number);

[[noreturn]] void raise_errno(int error_number, const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE());

}  // namespace murmlix
