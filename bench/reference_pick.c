/* The least a random-rumor run must cost: the system calls brisko needs, in plain C with no C++
 * runtime, and a trivial pick. The start-up benchmark compares brisko and murmlix R with it. */
#include <sys/stat.h>

#include "bench/reference_pick_common.h"

static void replace_output(const char* bytes, size_t size) {
  struct stat status;
  if (lstat(kOutputName, &status) != 0 && errno != ENOENT) fail("lstat");
  rename_output_into_place(bytes, size);
}

int main(void) {
  int fd = open_data_file();
  char output[2 + kRecordLength];
  size_t size = pick(fd, output);
  close(fd);
  replace_output(output, size);
  print_banner();
  return 0;
}
