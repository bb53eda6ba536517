// The system calls of the board's file protocol (finding, opening, locking, writing, flushing,
// renaming and removing the board's files and their temporaries), every one made through this
// one table rather than by name. A unit test puts entries of its own in the table to make any
// call fail as a cluster, a full disk, a signal or a failing disk would (ESTALE, ENOENT, ENOSPC,
// EINTR, EIO), to record the calls in their order, or to end the process at one of them, all in
// the test's own process: otherwise only a library preloaded into a built program can. The cost
// is one indirect call a system call. Left out: the calls of a signal handler, which must stay
// async-signal-safe whatever a test puts here, and the closes of UniqueFd, which the COM1 lines
// and the terminal share (the protocol's closes whose result it reads are here).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

struct open_how;

namespace murmlix {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  // openat2(2) of a path from the current directory.
  int (*openat2)(const char* path, const open_how* how);
  int (*close)(int fd);
  int (*statx)(int directory_fd, const char* path, int flags, unsigned mask, struct statx* found);
  int (*fstat)(int fd, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  ssize_t (*readlink)(const char* path, char* target, size_t size);
  // fcntl(2)'s lock commands (F_OFD_SETLK, F_OFD_GETLK).
  int (*lock)(int fd, int command, struct flock* request);
  // fcntl(2)'s F_DUPFD_CLOEXEC.
  int (*duplicate)(int fd);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* bytes, size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* bytes, size_t size);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  long (*getdents64)(int fd, void* buffer, size_t size);
  // The pause before a name is looked up again.
  int (*nanosleep)(const timespec* pause, timespec* left);
};

// The system's own calls.
extern const SystemCalls kSystemCalls;

// The table every call of the file protocol goes through: kSystemCalls but while a test has put
// entries of its own in it.
extern SystemCalls system_calls;

}  // namespace murmlix
