/* The fcntl and fcntl64 of a preloaded library that meddles with lock calls. Both hand the
   call, with the one argument the lock commands take, to the library's own pass_on, which ends
   with real_fcntl when the call is to go through. */
#pragma once

#include <dlfcn.h>
#include <stdarg.h>

/* NAME is the function called ("fcntl" or "fcntl64"), so that the real one of that name serves. */
static int pass_on(const char* name, int fd, int command, void* argument);

static int real_fcntl(const char* name, int fd, int command, void* argument) {
  int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
  return real(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return pass_on("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return pass_on("fcntl64", fd, command, argument);
}
