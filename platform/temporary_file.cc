#include "platform/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

#include "platform/directory_entries.h"
#include "platform/errno_error.h"
#include "platform/file_locks.h"
#include "platform/file_lookup.h"

namespace murmlix {
namespace {

constexpr int kMaxNameTries = 100;

// The temporary being written, kept where a signal handler may read it: one at a time.
char unfinished_path[PATH_MAX];
volatile sig_atomic_t unfinished = 0;

void register_unfinished(const std::string& path) {
  if (path.size() >= sizeof unfinished_path) return;
  path.copy(unfinished_path, path.size());
  unfinished_path[path.size()] = '\0';
  unfinished = 1;
}

std::string base_name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>." of a target's temporaries.
std::string name_prefix(const std::string& target) {
  std::string prefix = ".";
  prefix += base_name_of(target);
  prefix += '.';
  return prefix;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id of a temporary's name ("<prefix><pid>.<n>"), or 0 for another name.
pid_t writer_of(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || !all_digits(name.substr(dot + 1))) return 0;
  pid_t pid = 0;
  const std::string_view digits = name.substr(0, dot);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  return error == std::errc() && end == digits.data() + digits.size() ? pid : 0;
}

bool runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

constexpr ByteRange kWholeFile{0, 0};

// A cleaner that took the file for a leftover just before our lock has removed it.
bool still_linked(int fd, struct stat& status) {
  return ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// The signals whose handler ends the run and removes the registered temporary: held back from
// the creation of a temporary to its registration, so none is left behind unnamed.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Removes the file at path if nobody holds it.
void remove_if_unheld(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  // Held by us until it is gone, a writer that made it a moment ago cannot take it meanwhile.
  if (attempt_lock(fd.get(), F_RDLCK, kWholeFile) != LockAttempt::kTaken) return;
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return;
  }
  ::unlink(path.c_str());
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) {
  static std::atomic<unsigned> counter = 0;
  const std::string prefix =
      directory_of(target) + name_prefix(target) + std::to_string(::getpid()) + ".";
  EndingSignalsHeld held;
  for (int tries = 0;; ++tries) {
    std::string path = prefix + std::to_string(counter++);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!fd.valid()) {
      if (errno != EEXIST || tries == kMaxNameTries) raise_errno(errno);
      continue;
    }
    // Where the file system keeps no locks, nobody can take our file for a leftover either.
    if (attempt_lock(fd.get(), F_WRLCK, kWholeFile) == LockAttempt::kHeldByOther ||
        !still_linked(fd.get(), created_)) {
      if (tries == kMaxNameTries) raise_errno(EEXIST);
      continue;  // a cleaner has it: another name
    }
    register_unfinished(path);
    path_ = std::move(path);
    fd_ = std::move(fd);
    return;
  }
}

TemporaryFile::~TemporaryFile() {
  if (path_.empty()) return;
  unfinished = 0;
  ::unlink(path_.c_str());
}

int TemporaryFile::close_for_writing() {
  // In a call of its own: a FUSE file system's close may drop the lock only after it returns,
  // so another machine would find the renamed file still locked.
  (void)attempt_lock(fd_.get(), F_UNLCK, kWholeFile);
  return ::close(fd_.release());
}

int TemporaryFile::rename_over(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return -1;
  unfinished = 0;
  path_.clear();
  return 0;
}

void remove_leftover_temporaries(const std::string& target) noexcept {
  const std::string directory = directory_of(target);
  const std::string prefix = name_prefix(target);
  for_each_entry(holding_directory(target), [&](const char* name) {
    const pid_t writer = writer_of(name, prefix);
    if (writer > 0 && !runs(writer)) remove_if_unheld(directory + name);
  });
}

void remove_unfinished_temporary() noexcept {
  if (unfinished != 0) ::unlink(unfinished_path);
}

}  // namespace murmlix
