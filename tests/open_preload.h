/* The open and open64 of a preloaded library that makes some opens fail. Both ask the library's
   own open_fails first, which sets errno and returns nonzero for an open that is to fail, and
   otherwise hand the call to the real function of their name. */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>

static int open_fails(const char* path, int flags);

static int open_as(const char* name, const char* path, int flags, va_list arguments) {
  /* O_TMPFILE holds O_DIRECTORY's bit: a directory's open passes no mode. */
  const int needs_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  mode_t mode = needs_mode ? va_arg(arguments, mode_t) : 0;
  if (open_fails(path, flags)) return -1;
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
