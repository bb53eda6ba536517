/*
 * Sorts errno values into the error codes the programs report and throws them, with ESTALE alone
 * diverted to an exception type of its own.
 */
#include "files/errno_error.h"

#include <cerrno>

#include "files/replaced_file.h"

namespace murmlix {

ErrorCode error_code_for_errno(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTDIR:
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
    case ETXTBSY:
      return ErrorCode::kPathFileAccessError;
    // Every errno not listed lands here, ESTALE, EIO and EBADF among them.
    default:
      return ErrorCode::kDeviceIoError;
  }
}

void raise_errno(int error_number, const char* file, unsigned line) {
  // Must come before the plain raise: ESTALE maps to kDeviceIoError, so by code alone it would
  // look like EIO.
  if (error_number == ESTALE) raise_replaced(error_number, file, line);
  raise(error_code_for_errno(error_number), file, line);
}

void raise_replaced(int error_number, const char* file, unsigned line) {
  throw FileReplaced(error_code_for_errno(error_number), Location::of(file, line));
}

}  // namespace murmlix
