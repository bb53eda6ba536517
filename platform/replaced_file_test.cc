/*
 * Checks how often again_while_replaced runs its attempt by counting calls inside it: FileReplaced
 * leads to another attempt until the limit, and any other failure reaches the caller at once.
 */
#include "platform/replaced_file.h"

#include <gtest/gtest.h>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

TEST(ReplacedFileTest, LooksAgainAsOftenAsAllowedThenReportsTheLastFailure) {
  // The last two rows sit on either side of the limit: seven replacements still succeed on the
  // eighth lookup, eight do not.
  const struct {
    int times_replaced;
    int expected_lookups;
    bool succeeds;
  } cases[] = {
      {0, 1, true},
      {1, 2, true},
      {kLookupsOfAReplacedFile - 1, kLookupsOfAReplacedFile, true},
      {kLookupsOfAReplacedFile, kLookupsOfAReplacedFile, false},
  };
  for (const auto& c : cases) {
    int lookups = 0;
    const auto code = test::raised_code([&] {
      EXPECT_EQ(again_while_replaced([&] {
                  // The first times_replaced calls throw: with 1, call 1 throws and call 2 returns
                  // 42, so lookups ends at 2.
                  if (++lookups <= c.times_replaced) {
                    throw FileReplaced(ErrorCode::kDeviceIoError, Location{});
                  }
                  return 42;
                }),
                42);
    });
    EXPECT_EQ(lookups, c.expected_lookups) << c.times_replaced << " times replaced";
    EXPECT_EQ(code, c.succeeds ? std::nullopt : std::optional(ErrorCode::kDeviceIoError));
  }
}

TEST(ReplacedFileTest, AnyOtherFailureEndsTheFirstLookup) {
  int lookups = 0;
  EXPECT_EQ(test::raised_code([&] {
              again_while_replaced([&] {
                ++lookups;
                raise(ErrorCode::kPermissionDenied);
              });
            }),
            ErrorCode::kPermissionDenied);
  EXPECT_EQ(lookups, 1);
}

}  // namespace
}  // namespace murmlix
