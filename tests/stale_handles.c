/* Preloaded into a program, stands in for a cluster file system on which other machines keep
   replacing the files: after the first STALE_LOCKS_AFTER lock calls (taking or testing), the next
   STALE_LOCKS answer ESTALE, as a handle to a file renamed over or deleted elsewhere does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>

static int calls_to_pass = -1;
static int stale_calls_left;

static int number_in(const char* name) {
  const char* text = getenv(name);
  return text != NULL ? atoi(text) : 0;
}

static int pass_on(const char* name, int fd, int command, void* argument) {
  int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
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
