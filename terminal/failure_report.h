// What a failure shows when no trap takes it.
#pragma once

#include <string_view>

#include "common/error.h"
#include "terminal/line_console.h"

namespace murmlix {

// The report line: message, module padded to 8, address; then, when a person is at the
// terminal, waits for a key so the report stays readable.
void report_failure(LineConsole& console, const Failure& failure, std::string_view module);

}  // namespace murmlix
