/* Preloaded into a program, stands in for a disk that cannot make writes durable: every flush
   fails as a failing disk's does. */
#include <errno.h>

int fdatasync(int fd) {
  (void)fd;
  errno = EIO;
  return -1;
}

int fsync(int fd) {
  (void)fd;
  errno = EIO;
  return -1;
}
