/* Preloaded into a program, stands in for a cluster file system that lost track of some names
   after a client was cut off: every open of a name listed in LOST_ENTRIES (base names joined by
   ":"), its creation with O_EXCL too, answers ENOTCONN, as a replica out of reach does. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

#include "open_preload.h"

static int lost(const char* path) {
  const char* list = getenv("LOST_ENTRIES");
  const char* slash = strrchr(path, '/');
  const char* name = slash != NULL ? slash + 1 : path;
  const size_t length = strlen(name);
  for (const char* at = list; at != NULL && *at != '\0';) {
    const char* end = strchrnul(at, ':');
    if ((size_t)(end - at) == length && strncmp(at, name, length) == 0) return 1;
    at = *end == ':' ? end + 1 : end;
  }
  return 0;
}

static int open_fails(const char* path, int flags) {
  (void)flags;
  if (!lost(path)) return 0;
  errno = ENOTCONN;
  return 1;
}
