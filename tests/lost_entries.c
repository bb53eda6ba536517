/* Preloaded into a program, stands in for a cluster file system that lost track of some names
   after a client was cut off: every open of a name listed in LOST_ENTRIES (base names joined by
   ":"), its creation with O_EXCL too, answers ENOTCONN, as a replica out of reach does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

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

static int open_as(const char* name, const char* path, int flags, va_list arguments) {
  /* O_TMPFILE holds O_DIRECTORY's bit: a directory's open passes no mode. */
  const int needs_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  mode_t mode = needs_mode ? va_arg(arguments, mode_t) : 0;
  if (lost(path)) {
    errno = ENOTCONN;
    return -1;
  }
  int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
  return real(path, flags, mode);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  int fd = open_as("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  int fd = open_as("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}
