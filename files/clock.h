// The local time of day, as DOS's TIMER gives it.
#pragma once

#include <ctime>

#include "common/number.h"

namespace murmlix {

// Seconds since local midnight with hundredths (truncated): 45296.5 at 12:34:56.50.
Single seconds_since_midnight_at(const std::tm& local, long nanoseconds);

// The same for now, from the libc clock calls (so libfaketime can set it).
Single local_seconds_since_midnight();

}  // namespace murmlix
