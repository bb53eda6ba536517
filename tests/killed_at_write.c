/* Preloaded into a program, kills it with SIGKILL just before its KILL_AT_WRITE-th call that
   changes what is on disk (a write, a flush, a rename, a removal), as a power cut or the OOM
   killer would at that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

static int calls_made;

static void count_call(void) {
  const char* text = getenv("KILL_AT_WRITE");
  if (text != NULL && ++calls_made == atoi(text)) kill(getpid(), SIGKILL);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* bytes, size_t size) {
  count_call();
  return REAL(write)(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  count_call();
  return REAL(pwrite)(fd, bytes, size, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
  count_call();
  return REAL(pwrite64)(fd, bytes, size, offset);
}

int ftruncate(int fd, off_t size) {
  count_call();
  return REAL(ftruncate)(fd, size);
}

int fdatasync(int fd) {
  count_call();
  return REAL(fdatasync)(fd);
}

int fsync(int fd) {
  count_call();
  return REAL(fsync)(fd);
}

int rename(const char* from, const char* to) {
  count_call();
  return REAL(rename)(from, to);
}

int renameat(int from_directory, const char* from, int to_directory, const char* to) {
  count_call();
  return REAL(renameat)(from_directory, from, to_directory, to);
}

int unlink(const char* path) {
  count_call();
  return REAL(unlink)(path);
}

int unlinkat(int directory, const char* path, int flags) {
  count_call();
  return REAL(unlinkat)(directory, path, flags);
}
