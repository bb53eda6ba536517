/*
 * Runs a table of errno values through error_code_for_errno and checks the failure reported for
 * each.
 */
#include "platform/errno_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace murmlix {
namespace {

TEST(ErrnoErrorTest, MapsSystemErrorsToReportedFailures) {
  // Several errno values share one code: an exceeded quota and a file grown too large both count
  // as a full disk.
  const struct {
    int error_number;
    ErrorCode expected;
  } cases[] = {
      {ENOSPC, ErrorCode::kDiskFull},
      {EDQUOT, ErrorCode::kDiskFull},
      {EFBIG, ErrorCode::kDiskFull},
      {EMFILE, ErrorCode::kTooManyFiles},
      {ENFILE, ErrorCode::kTooManyFiles},
      {EACCES, ErrorCode::kPathFileAccessError},
      {EROFS, ErrorCode::kPathFileAccessError},
      {ENOENT, ErrorCode::kPathFileAccessError},
      {ETXTBSY, ErrorCode::kPathFileAccessError},
      {EIO, ErrorCode::kDeviceIoError},
      {EBADF, ErrorCode::kDeviceIoError},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the number printed tells which
    // row failed.
    EXPECT_EQ(error_code_for_errno(c.error_number), c.expected) << "errno " << c.error_number;
  }
}

}  // namespace
}  // namespace murmlix
