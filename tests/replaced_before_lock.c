/* Preloaded into a program, stands in for a reset on another node that puts its new data file in
   place at the worst moment: just before the program's REPLACE_AT_LOCK-th call that takes a lock,
   after it has opened the file, REPLACE_FROM is renamed over REPLACE_TO. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include "fcntl_preload.h"

static int locks_taken;

static int pass_on(const char* name, int fd, int command, void* argument) {
  const char* at = getenv("REPLACE_AT_LOCK");
  if (at != NULL && (command == F_OFD_SETLK || command == F_SETLK) &&
      ((struct flock*)argument)->l_type != F_UNLCK && ++locks_taken == atoi(at)) {
    (void)rename(getenv("REPLACE_FROM"), getenv("REPLACE_TO"));
  }
  return real_fcntl(name, fd, command, argument);
}
