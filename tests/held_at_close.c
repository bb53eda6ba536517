/* Preloaded into a program, tells on standard error of every regular file it closes while a lock
   is still held on it: a FUSE file system may drop such a lock only after close returns, when
   another machine's next run would still find the file held. A close that leaves the open file
   to another descriptor of it drops nothing, and is not told of; nor is the close of a handle that
   opened nothing (O_PATH), which reaches neither the locks nor the file system, nor the lock of a
   temporary's writer on its byte of its own, which no check looks at once the file is renamed. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

static int (*real_close)(int);

/* Another description of the file sees the locks of every other one. */
static int still_locked(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, size - 1);
  struct stat status;
  const int flags = fcntl(fd, F_GETFL);
  if (n <= 0 || path[0] != '/' || flags < 0 || (flags & O_PATH) || fstat(fd, &status) != 0 ||
      !S_ISREG(status.st_mode) || status.st_nlink == 0) {
    return 0;
  }
  path[n] = '\0';
  const int other = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (other < 0) return 0;
  struct flock probe;
  memset(&probe, 0, sizeof probe);
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_len = ((off_t)1 << 62) + 2; /* up to the temporary's writer's byte */
  const int locked = fcntl(other, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  real_close(other);
  return locked;
}

/* Whether another descriptor of this process refers to the same open file as fd. */
static int shared_open_file(int fd) {
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == NULL) return 0;
  const pid_t self = getpid();
  int shared = 0;
  for (struct dirent* entry; !shared && (entry = readdir(descriptors)) != NULL;) {
    if (entry->d_name[0] == '.') continue;
    const int other = atoi(entry->d_name);
    shared = other != fd && other != dirfd(descriptors) &&
             syscall(SYS_kcmp, self, self, KCMP_FILE, fd, other) == 0;
  }
  closedir(descriptors);
  return shared;
}

int close(int fd) {
  if (real_close == NULL) real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  char path[4096];
  if (still_locked(fd, path, sizeof path) && !shared_open_file(fd)) {
    char line[4200];
    const int length = snprintf(line, sizeof line, "closed while locked: %s\n", path);
    if (length > 0) (void)!write(2, line, (size_t)length);
  }
  return real_close(fd);
}
