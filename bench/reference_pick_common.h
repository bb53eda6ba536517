/* What both C picks share: reading a record, the time of day that seeds the pick, putting the
 * output in place and the banner. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "bench/reference_common.h"

static const char kOutputName[] = "murmlix.ans";
static const char kBanner[] = "Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  " BBS_PHONE " ]=-\n";

/* The text of the record at offset, NUL-terminated; empty past the end of the file. */
static size_t read_record(int fd, off_t offset, char text[kRecordLength]) {
  unsigned char record[kRecordLength];
  ssize_t n = pread(fd, record, sizeof record, offset);
  if (n < 0) fail("pread");
  size_t length = 0;
  if (n >= 2) {
    length = (size_t)(record[0] | record[1] << 8);
    if (length > (size_t)n - 2) length = (size_t)n - 2;
  }
  memcpy(text, record + 2, length);
  text[length] = '\0';
  return length;
}

static long seconds_since_midnight(void) {
  struct timespec now;
  struct tm local;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == NULL) {
    fail("clock");
  }
  return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

/* "\r\n" and a random rumor of the open data file, into output; returns the length. */
static size_t pick(int fd, char output[2 + kRecordLength]) {
  char text[kRecordLength];
  read_record(fd, 0, text);
  long count = strtol(text, NULL, 10);
  output[0] = '\r';
  output[1] = '\n';
  size_t length = 0;
  if (count > 0) {
    long k = seconds_since_midnight() % count + 1;
    length = read_record(fd, (off_t)k * kRecordLength, output + 2);
  }
  return 2 + length;
}

/* size bytes written to a temporary file that is then renamed over murmlix.ans. */
static void rename_output_into_place(const char* bytes, size_t size) {
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".%s.%d", kOutputName, (int)getpid());
  int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("open temporary");
  if (write(fd, bytes, size) != (ssize_t)size) fail("write");
  if (close(fd) != 0) fail("close");
  if (rename(temporary, kOutputName) != 0) fail("rename");
}

static void print_banner(void) {
  if (write(STDOUT_FILENO, kBanner, sizeof kBanner - 1) < 0) fail("write banner");
}
