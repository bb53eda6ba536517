#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/error.h"
#include "platform/errno_error.h"
#include "platform/file_locks.h"
#include "platform/file_names.h"
#include "platform/unique_fd.h"

namespace murmlix {
namespace {

constexpr ByteRange kReaderByte{kReaderMarkerByte, 1};
constexpr ByteRange kWriterByte{kWriterMarkerByte, 1};
constexpr ByteRange kBothMarkerBytes{kReaderMarkerByte, 2};

// DOS's read-only attribute.
bool read_only(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Root may write whatever the permission bits say, so refusals DOS would make are checked here.
void check_regular_file(int fd, bool for_writing) {
  struct stat status;
  if (::fstat(fd, &status) != 0) raise_errno(errno);
  if (!S_ISREG(status.st_mode) || (for_writing && read_only(status))) {
    raise(ErrorCode::kPathFileAccessError);
  }
}

// Takes this open's marker lock, then looks for the opens it excludes. Taking first and looking
// second means two racing opens may both be refused but never both admitted.
bool admit_sharing_mode(int fd, FileMode mode) {
  switch (mode) {
    case FileMode::kReadDenyWrite:
      return try_lock(fd, F_RDLCK, kReaderByte) && !locked_by_other(fd, kWriterByte);
    case FileMode::kWriteDenyRead:
      return try_lock(fd, F_RDLCK, kWriterByte) && !locked_by_other(fd, kReaderByte);
    case FileMode::kReadWriteCompat:
      return try_lock(fd, F_WRLCK, kBothMarkerBytes);
  }
  return false;
}

class PosixRandomFile : public RandomFile {
 public:
  explicit PosixRandomFile(UniqueFd fd) : fd_(std::move(fd)) {}

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    // Only regular files are opened here, and a regular file reads short only at its end:
    // no second read to find a zero, which every logon would pay for.
    for (;;) {
      ssize_t n = ::pread(fd_.get(), buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) raise_errno(errno);
    }
  }

  void write_at(std::uint64_t offset, std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) raise_errno(errno);
      if (n == 0) raise(ErrorCode::kDiskFull);  // no room for even one byte
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<RandomFile> open_shared_file(std::string_view name, FileMode mode) {
  // A shared lock needs a descriptor open for reading, so writers open for both.
  bool writes = mode != FileMode::kReadDenyWrite;
  std::string spelling = checked_file_name(name);
  UniqueFd fd(open_ignoring_case(spelling, (writes ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC));
  if (!fd.valid()) raise_errno(errno);
  check_regular_file(fd.get(), writes);
  if (!admit_sharing_mode(fd.get(), mode)) raise(ErrorCode::kPermissionDenied);
  return std::make_unique<PosixRandomFile>(std::move(fd));
}

void remove_shared_file(std::string_view name) {
  std::string spelling = checked_file_name(name);
  UniqueFd fd(open_ignoring_case(spelling, O_RDWR | O_CLOEXEC));
  if (!fd.valid()) raise(errno == ENOENT ? ErrorCode::kFileNotFound : error_code_for_errno(errno));
  check_regular_file(fd.get(), /*for_writing=*/true);
  // Holding both marker bytes keeps new opens out until the name is gone.
  if (!try_lock(fd.get(), F_WRLCK, kBothMarkerBytes)) raise(ErrorCode::kPermissionDenied);
  if (::unlink(spelling.c_str()) != 0) raise_errno(errno);
}

}  // namespace murmlix
