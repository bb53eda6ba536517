/*
 * Drives use_found_file with callbacks that count their runs and fail on purpose. A FileReplaced
 * must lead to another lookup until the limit is reached, while another failure must pass straight
 * through.
 */
#include "files/replaced_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using ReplacedFileTest = test::ScratchDirectory;

// Each lookup finds what the name leads to then: here another version put in its place.
TEST_F(ReplacedFileTest, LooksTheNameUpAgainAsOftenAsAllowedThenReportsTheFailure) {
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
  // With one replacement, the first run reads version 1, writes version 2 and throws; the second
  // reads version 2 and returns it, making two lookups.
  for (const auto& c : cases) {
    write_file("murmlix.ans", "version 1");
    int lookups = 0;
    const auto code = test::raised_code([&] {
      const std::string found = use_found_file(".", "murmlix.ans", [&](const FoundFile& file) {
        EXPECT_EQ(read_file(file.path), "version " + std::to_string(lookups + 1));
        if (++lookups <= c.times_replaced) {
          write_file("murmlix.ans", "version " + std::to_string(lookups + 1));
          throw FileReplaced(ErrorCode::kDeviceIoError, Location{});
        }
        return read_file(file.path);
      });
      // Not reached in the last case, where the eighth FileReplaced leaves use_found_file and its
      // code is what the check below expects.
      EXPECT_EQ(found, "version " + std::to_string(c.times_replaced + 1));
    });
    EXPECT_EQ(lookups, c.expected_lookups) << c.times_replaced << " times replaced";
    EXPECT_EQ(code, c.succeeds ? std::nullopt : std::optional(ErrorCode::kDeviceIoError));
  }
}

TEST_F(ReplacedFileTest, AnyOtherFailureEndsTheFirstLookup) {
  int lookups = 0;
  EXPECT_EQ(test::raised_code([&] {
              use_found_file(".", "MURMLIX.DAT", [&](const FoundFile& file) {
                // The callback runs for a missing name too, with an empty status, so it has to
                // decide itself what missing means.
                EXPECT_FALSE(file.status);
                ++lookups;
                raise(ErrorCode::kPermissionDenied);
              });
            }),
            ErrorCode::kPermissionDenied);
  EXPECT_EQ(lookups, 1);
}

}  // namespace
}  // namespace murmlix
