/* What both C references share: failing loudly, and the readers' share of the data file. */
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kRecordLength = 512 };

static const char kDataName[] = "MURMLIX.DAT";

static void fail(const char* what) {
  fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, strerror(errno));
  exit(1);
}

/* A shared lock on the reader marker byte, refused while a writer holds its marker byte. */
static void lock_for_reading(int fd) {
  const off_t marker = (off_t)1 << 62;
  struct flock reader = {.l_type = F_RDLCK, .l_whence = SEEK_SET, .l_start = marker, .l_len = 1};
  if (fcntl(fd, F_OFD_SETLK, &reader) != 0) fail("fcntl");
  struct flock writer = {
      .l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = marker + 1, .l_len = 1};
  if (fcntl(fd, F_OFD_GETLK, &writer) != 0) fail("fcntl");
  if (writer.l_type != F_UNLCK) {
    fprintf(stderr, "%s: the data file is held by a writer\n", program_invocation_short_name);
    exit(1);
  }
}

/* The data file (made empty if missing), held for reading. */
static int open_data_file(void) {
  int fd = open(kDataName, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fail("open");
  lock_for_reading(fd);
  return fd;
}
