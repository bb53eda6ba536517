// Open-file-description locks (F_OFD_*): held per open of a file, so they conflict between
// processes and between two opens in one process alike, and closing another descriptor of the
// file does not drop them.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>

namespace murmlix {

// Bytes far beyond any data that stand for the DOS sharing modes; locking them never touches the
// records.
inline constexpr off_t kReaderMarkerByte = off_t{1} << 62;
inline constexpr off_t kWriterMarkerByte = kReaderMarkerByte + 1;
// The byte a writer of a temporary locks; every byte below it is the file's own.
inline constexpr off_t kTemporaryMarkerByte = kReaderMarkerByte + 2;

struct ByteRange {
  off_t start;
  off_t length;  // 0: to the end of any file
};

enum class LockAttempt { kTaken, kHeldByOther, kFailed };

// Takes a lock of type (F_RDLCK or F_WRLCK) without waiting. kFailed, with errno set, where the
// system keeps no such locks or refuses otherwise. Raises nothing.
LockAttempt attempt_lock(int fd, short type, ByteRange range) noexcept;

// As attempt_lock, but false when another description holds a conflicting lock and raising on
// any other failure.
bool try_lock(int fd, short type, ByteRange range);

// Whether another description holds any lock on a byte of range.
bool locked_by_other(int fd, ByteRange range);

}  // namespace murmlix
