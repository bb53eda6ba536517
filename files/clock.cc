/*
 * Reads the real-time clock, breaks it into local fields and reduces those to seconds; the
 * arithmetic stands apart from the clock so that it can be run on chosen times.
 */
#include "files/clock.h"

#include <algorithm>
#include <cerrno>

#include "files/errno_error.h"

namespace murmlix {

Single seconds_since_midnight_at(const std::tm& local, long nanoseconds) {
  // A leap second (23:59:60) would reach 86400, which the day never does.
  int seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  // Integer division drops the rest: 519'999'999 ns gives 51, so 12:34:56 becomes 45296.51.
  long hundredths = nanoseconds / 10'000'000;
  return static_cast<Single>(seconds + static_cast<double>(hundredths) / 100);
}

Single local_seconds_since_midnight() {
  timespec now;
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) raise_errno(errno);
  std::tm local;
  if (::localtime_r(&now.tv_sec, &local) == nullptr) raise_errno(errno);
  return seconds_since_midnight_at(local, now.tv_nsec);
}

}  // namespace murmlix
