#include "files/file_lookup.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>

#include "common/error.h"
#include "files/errno_error.h"
#include "files/file_names.h"
#include "files/system_calls.h"

namespace murmlix {
namespace {

constexpr int kMaxLinksFollowed = 40;  // as the kernel's own limit on a path

// lstat or fstat (path empty) without sending a network or cluster file system's client to its
// servers again: a file's type and identity never change, and the rest is what the lookup of
// the name has just brought, as fresh as what the client would otherwise answer from its cache.
// On a FUSE mount that trusts no cached attribute this saves a round trip per call.
int cached_status(int fd, const char* path, struct stat& status) {
  struct statx found;
  const int flags = AT_STATX_DONT_SYNC | (*path == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW);
  if (system_calls.statx(fd, path, flags, STATX_BASIC_STATS, &found) != 0) return -1;
  status = {};
  status.st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  status.st_ino = found.stx_ino;
  status.st_mode = found.stx_mode;
  status.st_nlink = found.stx_nlink;
  status.st_uid = found.stx_uid;
  status.st_gid = found.stx_gid;
  status.st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
  status.st_size = static_cast<off_t>(found.stx_size);
  status.st_mtim = {found.stx_mtime.tv_sec, found.stx_mtime.tv_nsec};
  return 0;
}

std::string read_link(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  ssize_t n = system_calls.readlink(path.c_str(), target.data(), target.size());
  if (n < 0) raise_errno(errno);
  target.resize(static_cast<std::size_t>(n));
  return target;
}

bool trusted_link(const std::string& path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat holder;
  if (system_calls.stat(holding_directory(path).c_str(), &holder) != 0) raise_errno(errno);
  return link.st_uid == holder.st_uid;
}

// Linux 7.2's openat2 flag that opens a name only when it leads to a regular file, refusing
// anything else unopened with EFTYPE; older headers lack both (then the values of most
// architectures, x86 and Arm among them).
#ifdef OPENAT2_REGULAR
constexpr std::uint64_t kOnlyRegularFile = OPENAT2_REGULAR;
#else
constexpr std::uint64_t kOnlyRegularFile = std::uint64_t{1} << 32;
#endif
#ifdef EFTYPE
constexpr int kWrongFileType = EFTYPE;
#else
constexpr int kWrongFileType = 134;
#endif

// Opens path, or creates it with O_CREAT in flags, only as a regular file; never through a link.
// EINVAL or ENOSYS where the kernel or the file system cannot.
UniqueFd open_only_regular(const std::string& path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW) | kOnlyRegularFile;
  how.mode = (flags & O_CREAT) != 0 ? kNewFileMode : 0;
  return UniqueFd(system_calls.openat2(path.c_str(), &how));
}

// Creates the file a name was to lead to, and opens nothing else: whatever was put there since is
// the caller's to look up again.
UniqueFd create_new(const std::string& path, int flags) {
  UniqueFd fd(system_calls.open(path.c_str(), flags | O_CREAT | O_EXCL, kNewFileMode));
  if (!fd.valid() && errno == EEXIST) raise_replaced(ENOENT);
  return fd;
}

// Through the handle the lookup took (/proc/self/fd/N), which nothing put under the name since
// can take the place of. The handle stays with the file found, for a second open of it. Without
// /proc, or without a descriptor to spare for both, the handle is let go and the name serves.
UniqueFd open_found_through_handle(const FoundFile& file, int flags) {
  if (file.handle && file.handle->valid()) {
    UniqueFd fd = open_through_handle(file.handle->get(), flags & ~O_CREAT);
    if (fd.valid() || (errno != ENOENT && errno != EMFILE && errno != ENFILE)) return fd;
    file.handle->reset();
  }
  return UniqueFd(system_calls.open(file.path.c_str(), flags | O_NOFOLLOW, kNewFileMode));
}

// A file system without a block device of its own (network, cluster and FUSE mounts, and tmpfs
// or overlayfs too) may ask its servers again at every lookup of a name: there the file found is
// opened through the handle held. Elsewhere the name is opened again, as only a regular file; a
// local lookup costs less than /proc's walk, some 20 us a run (most of it at a process's first
// use of /proc). Where the kernel cannot, the name is opened as before, its type checked after.
UniqueFd open_found(const FoundFile& file, int flags) {
  if (file.status && major(file.status->st_dev) == 0) {
    return open_found_through_handle(file, flags);
  }
  if (file.handle) file.handle->reset();  // a descriptor to spare
  UniqueFd fd = open_only_regular(file.path, flags);
  if (fd.valid() || (errno != EINVAL && errno != ENOSYS)) return fd;
  if (!file.status) return create_new(file.path, flags);
  return UniqueFd(system_calls.open(file.path.c_str(), flags | O_NOFOLLOW, kNewFileMode));
}

}  // namespace

UniqueFd open_through_handle(int handle, int flags) {
  char through[32] = "/proc/self/fd/";
  constexpr std::size_t kPrefix = sizeof "/proc/self/fd/" - 1;
  *std::to_chars(through + kPrefix, through + sizeof through - 1, handle).ptr = '\0';
  return UniqueFd(system_calls.open(through, flags, 0));
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool read_only(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string holding_directory(const std::string& path) {
  std::string directory = directory_of(path);
  return directory.empty() ? std::string(".") : directory;
}

void check_directory_writable(const std::string& path) {
  struct stat status;
  if (system_calls.stat(holding_directory(path).c_str(), &status) != 0) raise_errno(errno);
  if (read_only(status)) raise(ErrorCode::kPathFileAccessError);
}

FoundFile find_file(const std::string& directory, std::string_view name) {
  const std::string checked = checked_file_name(name);
  std::string path = path_in(directory, checked);
  for (int hops = 0; hops <= kMaxLinksFollowed; ++hops) {
    // Held without being opened, so a device or FIFO is never opened here either.
    UniqueFd handle(system_calls.open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat status;
    if (!handle.valid() || cached_status(handle.get(), "", status) != 0) {
      if (errno != ENOENT) raise_errno(errno);
      // Only the name asked for is matched ignoring case; links are followed as spelled.
      std::optional<std::string> found;
      if (hops == 0) found = find_ignoring_case(directory, checked);
      if (!found) return {path, std::nullopt, nullptr};
      path = path_in(directory, *found);
    } else if (S_ISLNK(status.st_mode)) {
      if (!trusted_link(path, status)) raise(ErrorCode::kPathFileAccessError);
      std::string link = read_link(path);
      if (!link.starts_with('/')) link.insert(0, directory_of(path));
      path = std::move(link);
    } else {
      return {path, status, std::make_shared<UniqueFd>(std::move(handle))};
    }
  }
  raise_errno(ELOOP);
}

OpenedFile open_regular(const FoundFile& file, int flags) {
  if (file.status && !S_ISREG(file.status->st_mode)) raise(ErrorCode::kPathFileAccessError);
  if (!file.status && (flags & O_CREAT) == 0) raise_errno(ENOENT);
  // O_NONBLOCK changes nothing for a regular file; it keeps a FIFO met by name from blocking.
  UniqueFd fd = open_found(file, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!fd.valid()) {
    if (errno == kWrongFileType) raise(ErrorCode::kPathFileAccessError);
    // Found a moment ago, so it was renamed over or removed since.
    if (errno == ENOENT && file.status) raise_replaced(errno);
    raise_errno(errno);
  }
  OpenedFile opened{std::move(fd), {}};
  if (cached_status(opened.fd.get(), "", opened.status) != 0) {
    if (errno == ENOENT) raise_replaced(errno);  // a cluster file system's word for it
    raise_errno(errno);
  }
  if (!S_ISREG(opened.status.st_mode)) raise(ErrorCode::kPathFileAccessError);
  return opened;
}

void check_still_named(const std::string& path, const struct stat& opened) {
  struct stat named;
  if (cached_status(AT_FDCWD, path.c_str(), named) != 0) {
    if (errno == ENOENT) raise_replaced(errno);
    raise_errno(errno);
  }
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) raise_replaced(ENOENT);
}

}  // namespace murmlix
