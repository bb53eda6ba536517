/*
 * Checks the errno mapping against a table of samples, then raises three errno values to see which
 * exception type arrives and with which code.
 */
#include "files/errno_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files/replaced_file.h"

namespace murmlix {
namespace {

TEST(ErrnoErrorTest, MapsSystemErrorsToReportedFailures) {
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
    // The loop goes on after a mismatch, so the message names the errno whose row failed.
    EXPECT_EQ(error_code_for_errno(c.error_number), c.expected) << "errno " << c.error_number;
  }
}

// Only a stale handle says the file was replaced under its name; it reports as any I/O error.
TEST(ErrnoErrorTest, AStaleHandleRaisesAReplacedFile) {
  // EIO shares ESTALE's code, kDeviceIoError, so only the type caught tells them apart; ENOENT
  // adds a value with a different code.
  for (int error_number : {ESTALE, EIO, ENOENT}) {
    try {
      raise_errno(error_number);
    } catch (const FileReplaced& replaced) {
      EXPECT_EQ(error_number, ESTALE);
      EXPECT_EQ(replaced.code(), ErrorCode::kDeviceIoError);
    } catch (const Failure& failure) {
      // An ESTALE landing here has lost its retryable type, though its code would still match.
      EXPECT_NE(error_number, ESTALE);
      EXPECT_EQ(failure.code(), error_code_for_errno(error_number));
    }
  }
}

}  // namespace
}  // namespace murmlix
