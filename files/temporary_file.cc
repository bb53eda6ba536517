#include "files/temporary_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <string_view>

#include "files/directory_entries.h"
#include "files/errno_error.h"
#include "files/file_locks.h"
#include "files/file_lookup.h"
#include "files/system_calls.h"

namespace murmlix {
namespace {

// More writers of one output than this at once would be refused.
constexpr int kMostNames = 64;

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

// The lock a writer holds on its temporary: on a byte no data reaches, so that a reader's check of
// the renamed file, which it still holds for a moment, does not find it held.
constexpr ByteRange kWriterByte{kTemporaryMarkerByte, 1};

// A cleaner that took the file for a leftover just before our lock has removed it.
bool still_linked(int fd, struct stat& status) {
  return system_calls.fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// A temporary its writer has not changed for this long is taken for a leftover once nobody holds
// it; a younger one may be a writer's that has yet to take its lock, or, through a FUSE mount's
// cached entry, which lives for a second, a file just renamed from that name to the output.
constexpr time_t kLeftAloneSeconds = 5;

enum class Reclaimed { kNothingThere, kRemoved, kKept };

// One writer in kLookingPastEvery, chosen by the clock's low bits, which cost no system call.
constexpr long kLookingPastEvery = 8;
bool looks_past_its_name() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_nsec >> 10) % kLookingPastEvery == 0;
}

// 0 when path names the file of that device and inode, else why not: ENOENT when it names another.
int name_check(const char* path, dev_t device, ino_t inode) noexcept {
  struct stat named;
  if (system_calls.lstat(path, &named) != 0) return errno;
  return named.st_dev == device && named.st_ino == inode ? 0 : ENOENT;
}

// Removes the temporary at path if nobody holds it. Only a regular file is ever opened: the name
// is held without an open first, so a device or FIFO put there is looked at and left.
Reclaimed reclaim(const std::string& path) {
  UniqueFd handle(system_calls.open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!handle.valid()) return errno == ENOENT ? Reclaimed::kNothingThere : Reclaimed::kKept;
  struct stat found;
  if (system_calls.fstat(handle.get(), &found) != 0 || !S_ISREG(found.st_mode))
    return Reclaimed::kKept;
  if (found.st_mtime + kLeftAloneSeconds > ::time(nullptr)) return Reclaimed::kKept;
  // The exclusive lock takes a descriptor open for writing: another user's leftover stays.
  // Through /proc, so nothing put at its name meanwhile is opened; without /proc nothing is.
  UniqueFd fd = open_through_handle(handle.get(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  handle.reset();
  if (!fd.valid()) return Reclaimed::kKept;
  // Exclusive, so a writer that made it a moment ago cannot take it meanwhile, and no other
  // reclaimer acts on it until it is gone; under it the name can go to no other file. Where the
  // file system keeps no locks nobody can tell a leftover, and nothing is removed.
  if (attempt_lock(fd.get(), F_WRLCK, kWriterByte) != LockAttempt::kTaken) return Reclaimed::kKept;
  const bool removed = name_check(path.c_str(), found.st_dev, found.st_ino) == 0 &&
                       system_calls.unlink(path.c_str()) == 0;
  (void)attempt_lock(fd.get(), F_UNLCK, kWriterByte);  // before the close, as every lock here
  return removed ? Reclaimed::kRemoved : Reclaimed::kKept;
}

// Whether name is one of a temporary of the target whose names begin with prefix: ".<k>" of
// this version, ".<pid>.<n>" of earlier ones, whose writers held their lock only until the close
// before the rename; those are left while a process has that id.
bool leftover_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  if (all_digits(name)) return true;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || !all_digits(name.substr(dot + 1))) return false;
  pid_t pid = 0;
  const std::string_view digits = name.substr(0, dot);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return false;
  return ::kill(pid, 0) != 0 && errno != EPERM;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) {
  const std::string prefix = directory_of(target) + name_prefix(target);
  // From the creation of a temporary to its registration, so none is left behind unnamed.
  EndingSignalsHeld held;
  int last_failure = EEXIST;
  for (int k = 0, retries = 0; k < kMostNames; ++k) {
    std::string path = prefix + std::to_string(k);
    UniqueFd fd(
        system_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (!fd.valid()) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) {
        throw EntryRefused(error_code_for_errno(errno), Location::of(__FILE__, __LINE__));
      }
      // Any other failure may be this name's alone, as an entry a cluster file system lost
      // track of: the next name serves.
      last_failure = errno;
      // A leftover's name is taken again at once; another writer may win it meanwhile.
      if (errno == EEXIST && retries++ < kMostNames && reclaim(path) != Reclaimed::kKept) --k;
      continue;
    }
    // Where the file system keeps no locks, nobody can take our file for a leftover either.
    if (attempt_lock(fd.get(), F_WRLCK, kWriterByte) == LockAttempt::kHeldByOther ||
        !still_linked(fd.get(), created_)) {
      last_failure = EEXIST;
      continue;  // a cleaner has it, taking it for a leftover of a writer stopped long: the next
    }
    registered_.register_file(path, created_);
    path_ = std::move(path);
    fd_ = std::move(fd);
    // Writers that took the next names may have been killed while this one's was in use:
    // nobody else comes to their names until as many writers run at once again. Usually the
    // next name is free, and one failed lookup is all this costs, but on a cluster file system
    // that is a round trip to every replica: one writer in eight looks.
    if (looks_past_its_name()) {
      for (int next = k + 1; next < kMostNames; ++next) {
        if (reclaim(prefix + std::to_string(next)) == Reclaimed::kNothingThere) break;
      }
    }
    return;
  }
  // Every name taken: no directory entry is left for the new version.
  if (last_failure == EEXIST) raise(ErrorCode::kTooManyFiles);
  raise_errno(last_failure);
}

// The lock is let go by the close: by then the file is gone from the temporaries' names, and no
// check looks at its byte under any other name, so a FUSE close that drops it late holds up
// nobody.
TemporaryFile::~TemporaryFile() {
  if (path_.empty()) return;
  registered_.release();
  if (name_check(path_.c_str(), created_.st_dev, created_.st_ino) == 0) {
    system_calls.unlink(path_.c_str());
  }
}

int TemporaryFile::close_for_writing() {
  // A second descriptor of the same open file keeps its lock past the close. With none to
  // spare, the close waits for the rename and its failure is reported after it.
  lock_holder_ = UniqueFd(system_calls.duplicate(fd_.get()));
  if (!lock_holder_.valid()) return 0;
  return system_calls.close(fd_.release());
}

int TemporaryFile::rename_over(const std::string& target) {
  // Our lock keeps every reclaimer from our file; should the name lead to another file all the
  // same (a lock the file system lost), ours is lost, and the other writer's is never renamed.
  if (const int error = name_check(path_.c_str(), created_.st_dev, created_.st_ino); error != 0) {
    errno = error;
    return -1;
  }
  if (system_calls.rename(path_.c_str(), target.c_str()) != 0) return -1;
  registered_.release();
  path_.clear();
  lock_holder_.reset();
  if (fd_.valid()) return system_calls.close(fd_.release());
  return 0;
}

void sweep_leftover_temporaries(const std::string& directory,
                                std::initializer_list<std::string_view> targets) noexcept {
  for (std::string_view name : targets) {
    std::string target;
    try {
      target = find_file(directory, name).path;
    } catch (const Failure&) {
      continue;  // an untrusted link: its temporaries are not ours to remove
    }
    const std::string path_prefix = directory_of(target);  // empty, or ending in a slash
    const std::string name_start = name_prefix(target);
    for_each_entry(holding_directory(target), [&](const char* entry) {
      if (leftover_name(entry, name_start)) (void)reclaim(path_prefix + entry);
    });
  }
}

}  // namespace murmlix
