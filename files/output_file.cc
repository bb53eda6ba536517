#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "common/error.h"
#include "files/errno_error.h"
#include "files/file_locks.h"
#include "files/file_lookup.h"
#include "files/kept_ownership.h"
#include "files/replaced_file.h"
#include "files/system_calls.h"
#include "files/temporary_file.h"
#include "files/write_all.h"
#include "process/unique_fd.h"

namespace murmlix {
namespace {

// The buffer grows to this only as a listing fills it, so a one-line output never takes it.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kSmallestBuffer = 256;

// The bytes of an output another program's lock is looked for on: all but the one a writer of a
// temporary locks, which a version just renamed into place may still hold for a moment.
constexpr ByteRange kOwnBytes{0, kTemporaryMarkerByte};

// The output a name leads to, and whether its directory takes the new version beside it.
struct Replaceable {
  FoundFile target;
  bool in_place = false;  // the directory refused the temporary: the existing file is written over
};

// Where the name leads, with the refusals DOS would make on writing the existing file, and on its
// directory, where the new version is created and renamed.
Replaceable find_replaceable(const std::string& directory, std::string_view name) {
  FoundFile target = use_found_file(directory, name, [](const FoundFile& found) { return found; });
  // Anybody else is kept out of a read-only directory by the kernel, which refuses the
  // temporary; that refusal checks it, and saves the logon a look at the directory.
  if (::geteuid() == 0) check_directory_writable(target.path);
  if (!target.status) return {target};
  try {
    OpenedFile old = open_regular(target, O_RDONLY);
    if (read_only(old.status)) raise(ErrorCode::kPathFileAccessError);
    if (locked_by_other(old.fd.get(), kOwnBytes)) raise(ErrorCode::kPermissionDenied);
  } catch (const FileReplaced&) {
    // Another node, on another machine, renamed its new version over the one found: that one
    // is nobody's to hold, and is replaced in turn. Looking again could go on as long as other
    // nodes keep replacing it.
  }
  return {target};
}

// Opens the existing file to be written over, held against other writers meanwhile.
UniqueFd open_in_place(const FoundFile& target) {
  OpenedFile opened = open_regular(target, O_WRONLY);
  if (read_only(opened.status)) raise(ErrorCode::kPathFileAccessError);
  if (attempt_lock(opened.fd.get(), F_WRLCK, kOwnBytes) == LockAttempt::kHeldByOther) {
    raise(ErrorCode::kPermissionDenied);
  }
  return std::move(opened.fd);
}

// The new version goes into a temporary renamed over the target at commit or, where the
// directory takes no new file, over the existing file itself: truncated at its first write, so
// a run that fails before has changed nothing.
class ReplacementFile : public OutputFile {
 public:
  explicit ReplacementFile(const Replaceable& found) : target_(found.target.path) {
    if (found.in_place) {
      in_place_ = open_in_place(found.target);
      return;
    }
    temporary_.emplace(target_);
    if (found.target.status) keep_ownership(*temporary_, *found.target.status);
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
    if (in_place_.valid()) {
      (void)attempt_lock(in_place_.get(), F_UNLCK, kOwnBytes);  // before the close, as always
      if (system_calls.close(in_place_.release()) != 0 && errno != EINTR) fail(errno);
      return;
    }
    if (temporary_->close_for_writing() != 0 && errno != EINTR) fail(errno);
    if (temporary_->rename_over(target_) != 0) fail(errno);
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
    if (fd() < 0) raise(ErrorCode::kIllegalFunctionCall);  // already committed
  }

  int fd() const { return temporary_ ? temporary_->fd() : in_place_.get(); }

  [[noreturn]] void fail(int error_number) {
    capacity_ = 0;
    failure_ = error_code_for_errno(error_number);
    raise(*failure_);
  }

  void flush() {
    if (in_place_.valid() && !truncated_) {
      if (system_calls.ftruncate(in_place_.get(), 0) != 0) fail(errno);
      truncated_ = true;
    }
    if (!write_all(fd(), std::string_view(buffer_.get(), used_))) fail(errno);
    used_ = 0;
  }

  std::string target_;
  std::optional<TemporaryFile> temporary_;
  UniqueFd in_place_;
  bool truncated_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::optional<ErrorCode> failure_;
};

}  // namespace

std::unique_ptr<OutputFile> replace_output_file(const std::string& directory,
                                                std::string_view name) {
  Replaceable found = find_replaceable(directory, name);
  if (!found.in_place) {
    try {
      return std::make_unique<ReplacementFile>(found);
    } catch (const EntryRefused&) {
      if (::geteuid() != 0) check_directory_writable(found.target.path);  // root's was checked
      // Its permissions or an immutable flag keep new files out, not writes to the old one.
      if (!found.target.status) throw;
      found.in_place = true;
    }
  }
  return std::make_unique<ReplacementFile>(found);
}

}  // namespace murmlix
