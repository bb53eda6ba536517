#include "platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "common/error.h"
#include "platform/errno_error.h"
#include "platform/file_locks.h"
#include "platform/file_lookup.h"
#include "platform/unique_fd.h"

namespace murmlix {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
constexpr int kMaxTemporaryNameTries = 100;

std::string base_name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The refusals DOS would make on writing the existing file; root ignores the permission bits, so
// the read-only attribute (no write bit at all) is checked here, the directory's too: the new
// version is created and renamed in it.
void check_replaceable(const FoundFile& target) {
  std::string directory = directory_of(target.path);
  struct stat directory_status;
  if (::stat(directory.empty() ? "." : directory.c_str(), &directory_status) != 0) {
    raise_errno(errno);
  }
  if ((directory_status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    raise(ErrorCode::kPathFileAccessError);
  }
  if (!target.status) return;
  OpenedFile old = open_regular(target, O_RDONLY);
  if ((old.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    raise(ErrorCode::kPathFileAccessError);
  }
  if (locked_by_other(old.fd.get(), {0, 0})) raise(ErrorCode::kPermissionDenied);
}

// The temporary file being written, kept where a signal handler may read it: one at a time.
char unfinished_path[PATH_MAX];
volatile sig_atomic_t unfinished = 0;

// Removes the file at path when it goes, unless path was cleared first.
struct RemovedUnlessKept {
  std::string path;
  void set(std::string new_path) {
    path = std::move(new_path);
    if (path.size() < sizeof unfinished_path) {
      path.copy(unfinished_path, path.size());
      unfinished_path[path.size()] = '\0';
      unfinished = 1;
    }
  }
  void keep() {
    unfinished = 0;
    path.clear();
  }
  ~RemovedUnlessKept() {
    unfinished = 0;
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// Creates a new file under a hidden name beside the target, unique to this process and call.
UniqueFd create_beside(const std::string& target, RemovedUnlessKept& temporary) {
  static std::atomic<unsigned> counter = 0;
  constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
  std::string prefix =
      directory_of(target) + "." + base_name_of(target) + "." + std::to_string(::getpid()) + ".";
  for (int tries = 0;; ++tries) {
    std::string path = prefix + std::to_string(counter++);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (fd.valid()) {
      temporary.set(std::move(path));
      return fd;
    }
    if (errno != EEXIST || tries == kMaxTemporaryNameTries) raise_errno(errno);
  }
}

// Gives the new version the old file's permissions and, as root, its owner.
void copy_ownership(int fd, const struct stat& old) {
  if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != ::getegid())) {
    (void)::fchown(fd, old.st_uid, old.st_gid);  // best effort: the content matters more
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) raise_errno(errno);
}

class ReplacementFile : public OutputFile {
 public:
  explicit ReplacementFile(const FoundFile& target)
      : target_(target.path), fd_(create_beside(target_, temporary_)) {
    if (target.status) copy_ownership(fd_.get(), *target.status);
    buffer_.reserve(kBufferSize);
  }

  void write(std::string_view bytes) override {
    check_usable();
    while (!bytes.empty()) {
      std::size_t n = std::min(bytes.size(), kBufferSize - buffer_.size());
      buffer_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      if (buffer_.size() == kBufferSize) flush();
    }
  }

  void commit() override {
    check_usable();
    flush();
    if (::close(fd_.release()) != 0 && errno != EINTR) fail(errno);
    if (::rename(temporary_.path.c_str(), target_.c_str()) != 0) fail(errno);
    temporary_.keep();
  }

 private:
  // After a failure the new version is incomplete and must never replace the old file.
  void check_usable() {
    if (failure_) raise(*failure_);
    if (!fd_.valid()) raise(ErrorCode::kIllegalFunctionCall);  // already committed
  }

  [[noreturn]] void fail(int error_number) {
    failure_ = error_code_for_errno(error_number);
    raise(*failure_);
  }

  void flush() {
    std::string_view pending = buffer_;
    while (!pending.empty()) {
      ssize_t n = ::write(fd_.get(), pending.data(), pending.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno);
      if (n == 0) fail(ENOSPC);  // no room for even one byte
      pending.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
  }

  std::string target_;
  RemovedUnlessKept temporary_;  // declared before fd_: the descriptor closes first
  UniqueFd fd_;
  std::string buffer_;
  std::optional<ErrorCode> failure_;
};

}  // namespace

void remove_unfinished_output() noexcept {
  if (unfinished != 0) ::unlink(unfinished_path);
}

std::unique_ptr<OutputFile> replace_output_file(std::string_view name) {
  FoundFile target = find_file(name);
  check_replaceable(target);
  return std::make_unique<ReplacementFile>(target);
}

}  // namespace murmlix
