/* Preloaded into a program, stands in for a cluster file system on which other machines keep
   replacing the files: after the first STALE_LOCKS_AFTER lock calls (taking or testing), the next
   STALE_LOCKS answer ESTALE, as a handle to a file renamed over or deleted elsewhere does; and
   after the first STALE_LOOKUPS_AFTER lookups of a name (lstat), the next STALE_LOOKUPS do, as a
   client that checks each name with its servers answers when the name moved on meanwhile. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "fcntl_preload.h"

static int calls_to_pass = -1;
static int stale_calls_left;

static int number_in(const char* name) {
  const char* text = getenv(name);
  return text != NULL ? atoi(text) : 0;
}

static int pass_on(const char* name, int fd, int command, void* argument) {
  const int locks =
      command == F_OFD_SETLK || command == F_OFD_GETLK || command == F_SETLK || command == F_GETLK;
  /* Letting go of a lock on a replaced file does no harm, and is not counted. */
  if (locks && ((struct flock*)argument)->l_type != F_UNLCK) {
    if (calls_to_pass < 0) {
      calls_to_pass = number_in("STALE_LOCKS_AFTER");
      stale_calls_left = number_in("STALE_LOCKS");
    }
    if (calls_to_pass > 0) {
      --calls_to_pass;
    } else if (stale_calls_left > 0) {
      --stale_calls_left;
      errno = ESTALE;
      return -1;
    }
  }
  return real_fcntl(name, fd, command, argument);
}

static int lookups_to_pass = -1;
static int stale_lookups_left;

static int stale_lookup(void) {
  if (lookups_to_pass < 0) {
    lookups_to_pass = number_in("STALE_LOOKUPS_AFTER");
    stale_lookups_left = number_in("STALE_LOOKUPS");
  }
  if (lookups_to_pass > 0) {
    --lookups_to_pass;
  } else if (stale_lookups_left > 0) {
    --stale_lookups_left;
    errno = ESTALE;
    return 1;
  }
  return 0;
}

int lstat(const char* path, struct stat* status) {
  if (stale_lookup()) return -1;
  int (*real)(const char*, struct stat*) =
      (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "lstat");
  return real(path, status);
}

int lstat64(const char* path, struct stat64* status) {
  if (stale_lookup()) return -1;
  int (*real)(const char*, struct stat64*) =
      (int (*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "lstat64");
  return real(path, status);
}
