/* Preloaded into a program, stands in for a cluster file system on which other machines keep
   replacing the files: after the first STALE_LOCKS_AFTER lock calls (taking or testing), the next
   STALE_LOCKS answer ESTALE, as a handle to a file renamed over or deleted elsewhere does; and
   after the first STALE_LOOKUPS_AFTER lookups of a name (lstat, statx of a path or an O_PATH
   open), the next STALE_LOOKUPS do, as a client that checks each name with its servers answers when
   the name moved on meanwhile. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "fcntl_preload.h"
#include "open_preload.h"

static int number_in(const char* name) {
  const char* text = getenv(name);
  return text != NULL ? atoi(text) : 0;
}

/* One kind of call: the first `passing` (a number in the environment variable of that name) go
   through, the next `failing` answer ESTALE. Both are read at the first call. */
struct stale_calls {
  const char* passing;
  const char* failing;
  int to_pass;
  int to_fail;
  int read;
};

static struct stale_calls locks = {"STALE_LOCKS_AFTER", "STALE_LOCKS", 0, 0, 0};
static struct stale_calls lookups = {"STALE_LOOKUPS_AFTER", "STALE_LOOKUPS", 0, 0, 0};

/* Whether this call of the kind answers ESTALE (errno set). */
static int goes_stale(struct stale_calls* calls) {
  if (!calls->read) {
    calls->to_pass = number_in(calls->passing);
    calls->to_fail = number_in(calls->failing);
    calls->read = 1;
  }
  if (calls->to_pass > 0) {
    --calls->to_pass;
  } else if (calls->to_fail > 0) {
    --calls->to_fail;
    errno = ESTALE;
    return 1;
  }
  return 0;
}

static int pass_on(const char* name, int fd, int command, void* argument) {
  const int takes_or_tests =
      command == F_OFD_SETLK || command == F_OFD_GETLK || command == F_SETLK || command == F_GETLK;
  /* Letting go of a lock on a replaced file does no harm, and is not counted. */
  if (takes_or_tests && ((struct flock*)argument)->l_type != F_UNLCK && goes_stale(&locks)) {
    return -1;
  }
  return real_fcntl(name, fd, command, argument);
}

int lstat(const char* path, struct stat* status) {
  if (goes_stale(&lookups)) return -1;
  int (*real)(const char*, struct stat*) =
      (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "lstat");
  return real(path, status);
}

int lstat64(const char* path, struct stat64* status) {
  if (goes_stale(&lookups)) return -1;
  int (*real)(const char*, struct stat64*) =
      (int (*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "lstat64");
  return real(path, status);
}

int statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) {
  if (!(flags & AT_EMPTY_PATH && *path == '\0') && goes_stale(&lookups)) return -1;
  int (*real)(int, const char*, int, unsigned, struct statx*) =
      (int (*)(int, const char*, int, unsigned, struct statx*))dlsym(RTLD_NEXT, "statx");
  return real(directory, path, flags, mask, status);
}

/* An O_PATH open only looks the name up. */
static int open_fails(const char* path, int flags) {
  (void)path;
  return (flags & O_PATH) && goes_stale(&lookups);
}
