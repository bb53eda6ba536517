/* The least a pick that keeps the sharing rules can do: the data file held for reading (which
 * keeps writers out) from its open until the new murmlix.ans has been renamed into place, the
 * lock let go before the close. On a cluster file system each of these calls is a round trip:
 * brisko on a cluster mount is compared with it. */
#include "bench/reference_pick_common.h"

int main(void) {
  int fd = open_data_file();
  char output[2 + kRecordLength];
  size_t size = pick(fd, output);
  rename_output_into_place(output, size);
  struct flock unlock = {.l_type = F_UNLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLK, &unlock) != 0) fail("fcntl");
  close(fd);
  print_banner();
  return 0;
}
