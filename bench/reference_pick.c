/* The least a random-rumor run must cost: the system calls brisko needs, in plain C with no C++
 * runtime, and a trivial pick. The start-up benchmark compares brisko and murmlix R with it. */
#include <sys/stat.h>

#include "bench/reference_pick_common.h"

static void replace_output(const char* bytes, size_t size) {
  struct stat status;
  if (lstat(kOutputName, &status) != 0 && errno != ENOENT) fail("lstat");
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".%s.%d", kOutputName, (int)getpid());
  int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("open temporary");
  if (write(fd, bytes, size) != (ssize_t)size) fail("write");
  if (close(fd) != 0) fail("close");
  if (rename(temporary, kOutputName) != 0) fail("rename");
}

int main(void) {
  int fd = open(kDataName, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail("open");
  lock_for_reading(fd);
  char output[2 + kRecordLength];
  size_t size = pick(fd, output);
  close(fd);
  replace_output(output, size);
  print_banner();
  return 0;
}
