/* The least a rumor listing must cost: the same data file open, locks and reads as murmlix L, the
 * same bytes into murmlixs.ans through a buffer and an atomic replace, in plain C. The benchmark
 * checks that both write identical files before it compares their times. */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/reference_common.h"

/* The size of every read and write: 64 KiB, or BLOCK_KIB (the 256 KiB reference). */
#ifndef BLOCK_KIB
#define BLOCK_KIB 64
#endif
enum { kWindowSize = BLOCK_KIB * 1024, kOutputBufferSize = BLOCK_KIB * 1024 };

static const char kOutputName[] = "murmlixs.ans";
/* Two print zones of 14 blanks start each title line. */
static const char kHead[] =
    "                            "
    "  Murmlix v2.3\xE1\r\n"
    "                            "
    "- Rumor Listing -\r\n"
    "\r\n"
    "Total Rumors listed:";

/* Records read a window at a time, as a listing reads them in order. */
struct Records {
  int fd;
  char window[kWindowSize];
  off_t window_offset;
  size_t window_size;
};

/* The text of record number (from 1) and its length; empty past the end of the file. */
static const char* record_text(struct Records* records, long number, size_t* length) {
  off_t offset = (off_t)(number - 1) * kRecordLength;
  if (offset < records->window_offset ||
      offset + kRecordLength > records->window_offset + (off_t)kWindowSize) {
    ssize_t n = pread(records->fd, records->window, kWindowSize, offset);
    if (n < 0) fail("pread");
    records->window_offset = offset;
    records->window_size = (size_t)n;
  }
  size_t start = (size_t)(offset - records->window_offset);
  size_t available = start < records->window_size ? records->window_size - start : 0;
  const unsigned char* record = (const unsigned char*)records->window + start;
  *length = 0;
  if (available >= 2) {
    *length = (size_t)(record[0] | record[1] << 8);
    if (*length > available - 2) *length = available - 2;
  }
  return (const char*)record + 2;
}

struct Output {
  int fd;
  size_t used;
  char buffer[kOutputBufferSize];
};

static void flush(struct Output* output) {
  size_t done = 0;
  while (done < output->used) {
    ssize_t n = write(output->fd, output->buffer + done, output->used - done);
    if (n <= 0) fail("write");
    done += (size_t)n;
  }
  output->used = 0;
}

static void put(struct Output* output, const char* bytes, size_t size) {
  if (output->used + size > sizeof output->buffer) flush(output);
  memcpy(output->buffer + output->used, bytes, size);
  output->used += size;
}

/* A number as it prints: sign place, digits, one blank. */
static void put_number(struct Output* output, long value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = end;
  *--start = ' ';
  unsigned long magnitude = value < 0 ? 0UL - (unsigned long)value : (unsigned long)value;
  do {
    *--start = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--start = value < 0 ? '-' : ' ';
  put(output, start, (size_t)(end - start));
}

int main(void) {
  static struct Records records;
  records.fd = open_data_file();
  records.window_offset = -kWindowSize;

  size_t length;
  const char* text = record_text(&records, 1, &length);
  char count_text[kRecordLength];
  memcpy(count_text, text, length);
  count_text[length] = '\0';
  long count = strtol(count_text, NULL, 10);

  struct stat status;
  if (lstat(kOutputName, &status) != 0 && errno != ENOENT) fail("lstat");
  char temporary[64];
  snprintf(temporary, sizeof temporary, ".%s.%d", kOutputName, (int)getpid());
  static struct Output output;
  output.fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (output.fd < 0) fail("open temporary");

  put(&output, kHead, sizeof kHead - 1);
  put_number(&output, count);
  put(&output, "\r\n", 2);
  for (long k = 1; k <= count; ++k) {
    put_number(&output, k);
    put(&output, "- ", 2);
    text = record_text(&records, k + 1, &length);
    put(&output, text, length);
    put(&output, "\r\n", 2);
  }
  flush(&output);
  if (close(output.fd) != 0) fail("close");
  if (rename(temporary, kOutputName) != 0) fail("rename");
  close(records.fd);
  return 0;
}
