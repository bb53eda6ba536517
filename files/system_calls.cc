/*
 * Fills a table of function pointers with lambdas that capture nothing, each handing its arguments
 * to one system call and its result straight back. Nothing is retried or translated here: errno
 * stays as the call left it, and callers such as write_all read it at once and decide on EINTR
 * themselves. The file protocol calls through the mutable system_calls, which starts as a copy of
 * kSystemCalls, so assigning the constant back undoes any replaced entry. An entry left out of the
 * initializer would be a null pointer, and calling it undefined.
 */
#include "files/system_calls.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace murmlix {

// Each entry calls the libc function by name, so a library preloaded into a program still comes
// between, as it did before the table.
constexpr SystemCalls kSystemCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .openat2 =
        [](const char* path, const open_how* how) {
          // The size tells the kernel which layout of open_how the caller was built with, since
          // the structure may grow. syscall returns a long: a descriptor or -1 with errno set,
          // both of which fit an int.
          return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, how, sizeof *how));
        },
    .close = [](int fd) { return ::close(fd); },
    .statx = [](int directory_fd, const char* path, int flags, unsigned mask,
                struct statx* found) { return ::statx(directory_fd, path, flags, mask, found); },
    .fstat = [](int fd, struct stat* status) { return ::fstat(fd, status); },
    .lstat = [](const char* path, struct stat* status) { return ::lstat(path, status); },
    .stat = [](const char* path, struct stat* status) { return ::stat(path, status); },
    .readlink = [](const char* path, char* target,
                   size_t size) { return ::readlink(path, target, size); },
    .lock = [](int fd, int command,
               struct flock* request) { return ::fcntl(fd, command, request); },
    .duplicate = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); },
    .pread = [](int fd, void* buffer, size_t size,
                off_t offset) { return ::pread(fd, buffer, size, offset); },
    .pwrite = [](int fd, const void* bytes, size_t size,
                 off_t offset) { return ::pwrite(fd, bytes, size, offset); },
    .write = [](int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); },
    .ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); },
    .fsync = [](int fd) { return ::fsync(fd); },
    .fdatasync = [](int fd) { return ::fdatasync(fd); },
    .fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    .fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    .rename = [](const char* from, const char* to) { return ::rename(from, to); },
    .unlink = [](const char* path) { return ::unlink(path); },
    .getdents64 = [](int fd, void* buffer,
                     size_t size) { return ::syscall(SYS_getdents64, fd, buffer, size); },
    .nanosleep = [](const timespec* pause, timespec* left) { return ::nanosleep(pause, left); },
};

// Set before any code runs, static constructors too.
constinit SystemCalls system_calls = kSystemCalls;

}  // namespace murmlix
