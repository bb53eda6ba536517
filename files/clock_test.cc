/*
 * Runs the conversion over a table of hand-made local times, so the results do not depend on the
 * real clock.
 */
#include "files/clock.h"

#include <gtest/gtest.h>

namespace murmlix {
namespace {

// The date fields stay zero; the conversion reads only these three.
std::tm time_of_day(int hour, int minute, int second) {
  std::tm local{};
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return local;
}

TEST(ClockTest, CountsSecondsSinceMidnightWithTruncatedHundredths) {
  const struct {
    std::tm local;
    long nanoseconds;
    Single expected;
  } cases[] = {
      {time_of_day(0, 0, 0), 0, 0.0f},
      {time_of_day(12, 34, 56), 500'000'000, 45296.5f},
      {time_of_day(12, 34, 56), 519'999'999, 45296.51f},
      {time_of_day(23, 59, 59), 999'999'999, 86399.99f},
      {time_of_day(23, 59, 60), 999'999'999, 86399.99f},  // leap second
  };
  for (const auto& c : cases) {
    // Compared without tolerance: rounding 519'999'999 ns up to 0.52 would fail the third case.
    EXPECT_EQ(seconds_since_midnight_at(c.local, c.nanoseconds), c.expected)
        << c.local.tm_hour << ":" << c.local.tm_min << ":" << c.local.tm_sec << " +"
        << c.nanoseconds << "ns";
  }
}

}  // namespace
}  // namespace murmlix
