/* Preloaded into a program, tells on standard error of every read of a directory's entries:
   whatever way it takes, each one ends in getdents64. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

static void tell(void) {
  static const char line[] = "directory read\n";
  (void)!write(2, line, sizeof line - 1);
}

long syscall(long number, ...) {
  static long (*real_syscall)(long, ...);
  if (real_syscall == NULL) real_syscall = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(arguments, long);
  va_end(arguments);
  if (number == SYS_getdents64) tell();
  return real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

ssize_t getdents64(int fd, void* buffer, size_t size) {
  tell();
  return (ssize_t)syscall(SYS_getdents64, fd, buffer, size);
}

struct dirent* readdir(DIR* directory) {
  static struct dirent* (*real_readdir)(DIR*);
  if (real_readdir == NULL) real_readdir = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
  tell();
  return real_readdir(directory);
}
