#include "files/file_locks.h"

#include <cerrno>

#include "common/error.h"
#include "files/errno_error.h"
#include "files/system_calls.h"

namespace murmlix {
namespace {

flock lock_request(short type, ByteRange range) noexcept {
  flock request{};  // l_pid must be 0 for the OFD commands
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = range.start;
  request.l_len = range.length;
  return request;
}

[[noreturn]] void raise_lock_error(int error_number) {
  switch (error_number) {
    case EINVAL:
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
      raise(ErrorCode::kAdvancedFeatureUnavailable);
    case ENOENT:  // the file it locks is gone: removed or renamed over by another machine
      raise_replaced(error_number);
    default:
      raise_errno(error_number);
  }
}

}  // namespace

LockAttempt attempt_lock(int fd, short type, ByteRange range) noexcept {
  flock request = lock_request(type, range);
  if (system_calls.lock(fd, F_OFD_SETLK, &request) == 0) return LockAttempt::kTaken;
  return errno == EAGAIN || errno == EACCES ? LockAttempt::kHeldByOther : LockAttempt::kFailed;
}

bool try_lock(int fd, short type, ByteRange range) {
  switch (attempt_lock(fd, type, range)) {
    case LockAttempt::kTaken:
      return true;
    case LockAttempt::kHeldByOther:
      return false;
    case LockAttempt::kFailed:
      break;
  }
  raise_lock_error(errno);
}

bool locked_by_other(int fd, ByteRange range) {
  // Asking for a write lock finds a lock of either type.
  flock request = lock_request(F_WRLCK, range);
  if (system_calls.lock(fd, F_OFD_GETLK, &request) != 0) raise_lock_error(errno);
  return request.l_type != F_UNLCK;
}

}  // namespace murmlix
