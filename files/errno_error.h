// Turns a failed system call's errno into the failure the programs report.
#pragma once

#include "common/error.h"

namespace murmlix {

ErrorCode error_code_for_errno(int error_number);

// ESTALE raises a FileReplaced (files/replaced_file.h), which a caller that looked the file up
// by name may retry.
[[noreturn]] void raise_errno(int error_number, const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE());

// Raises a FileReplaced that reports as error_number would.
[[noreturn]] void raise_replaced(int error_number, const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE());

}  // namespace murmlix
