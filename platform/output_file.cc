#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "common/error.h"
#include "platform/errno_error.h"
#include "platform/file_locks.h"
#include "platform/file_lookup.h"
#include "platform/replaced_file.h"
#include "platform/temporary_file.h"
#include "platform/unique_fd.h"

namespace murmlix {
namespace {

// The buffer grows to this only as a listing fills it, so a one-line output never takes it.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kSmallestBuffer = 256;

// Where the name leads, with the refusals DOS would make on writing the existing file, and on its
// directory, where the new version is created and renamed.
FoundFile find_replaceable(std::string_view name) {
  FoundFile target = use_found_file(name, [](const FoundFile& found) { return found; });
  check_directory_writable(target.path);
  if (!target.status) return target;
  try {
    OpenedFile old = open_regular(target, O_RDONLY);
    if (read_only(old.status)) raise(ErrorCode::kPathFileAccessError);
    if (locked_by_other(old.fd.get(), {0, 0})) raise(ErrorCode::kPermissionDenied);
  } catch (const FileReplaced&) {
    // Another node, on another machine, renamed its new version over the one found: that one
    // is nobody's to hold, and is replaced in turn. Looking again could go on as long as other
    // nodes keep replacing it.
  }
  return target;
}

// Gives the new version the old file's permissions and, as root, its owner; nothing to do (and
// no system call) in the usual case of the same owner and the umask's permissions.
void copy_ownership(const TemporaryFile& file, const struct stat& old) {
  const struct stat& made = file.created();
  if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::geteuid() == 0) {
    (void)::fchown(file.fd(), old.st_uid, old.st_gid);  // best effort: the content matters more
  }
  if ((old.st_mode & 07777) != (made.st_mode & 07777) &&
      ::fchmod(file.fd(), old.st_mode & 07777) != 0) {
    raise_errno(errno);
  }
}

class ReplacementFile : public OutputFile {
 public:
  explicit ReplacementFile(const FoundFile& target) : target_(target.path), temporary_(target_) {
    if (target.status) copy_ownership(temporary_, *target.status);
  }

  // The usual write only copies: once the file failed or was committed no room is left, so
  // every later write takes the checks of the slow way.
  void write(std::string_view bytes) override {
    if (used_ + bytes.size() < capacity_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    check_usable();
    while (!bytes.empty()) {
      grow(used_ + bytes.size());
      const std::size_t n = std::min(bytes.size(), capacity_ - used_);
      std::memcpy(buffer_.get() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
      if (used_ == kBufferSize) flush();
    }
  }

  void commit() override {
    check_usable();
    flush();
    capacity_ = 0;
    if (temporary_.close_for_writing() != 0 && errno != EINTR) fail(errno);
    if (temporary_.rename_over(target_) != 0) fail(errno);
  }

 private:
  // Room for `needed` bytes, as far as kBufferSize allows: the buffer doubles from small, so a
  // one-line output takes no more than its line.
  void grow(std::size_t needed) {
    if (needed <= capacity_) return;
    const std::size_t capacity =
        std::min(kBufferSize, std::max({needed, 2 * capacity_, kSmallestBuffer}));
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }

  // After a failure the new version is incomplete and must never replace the old file.
  void check_usable() {
    if (failure_) raise(*failure_);
    if (temporary_.fd() < 0) raise(ErrorCode::kIllegalFunctionCall);  // already committed
  }

  [[noreturn]] void fail(int error_number) {
    capacity_ = 0;
    failure_ = error_code_for_errno(error_number);
    raise(*failure_);
  }

  void flush() {
    std::string_view pending(buffer_.get(), used_);
    while (!pending.empty()) {
      ssize_t n = ::write(temporary_.fd(), pending.data(), pending.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno);
      if (n == 0) fail(ENOSPC);  // no room for even one byte
      pending.remove_prefix(static_cast<std::size_t>(n));
    }
    used_ = 0;
  }

  std::string target_;
  TemporaryFile temporary_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::optional<ErrorCode> failure_;
};

}  // namespace

std::unique_ptr<OutputFile> replace_output_file(std::string_view name) {
  FoundFile target = find_replaceable(name);
  // Before the new version exists, and before its rename, after which file systems start
  // writing it out and the scan would wait behind them.
  remove_leftover_temporaries(target.path);
  return std::make_unique<ReplacementFile>(target);
}

}  // namespace murmlix
