/* Writes a data file of COUNT generated rumors for the listing benchmark: record 1 the count as
 * decimal text, record k + 1 a short coloured rumor, every record 512 bytes (a 2-byte
 * little-endian length, the text, zeros) except the last, which ends after its text. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

enum { kRecordLength = 512 };

/* Writes one record with the text printf's format gives; the last record ends after its text. */
__attribute__((format(printf, 3, 4))) static void put_record(FILE* file, int last,
                                                             const char* format, ...) {
  unsigned char record[kRecordLength] = {0};
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf((char*)record + 2, sizeof record - 2, format, arguments);
  va_end(arguments);
  record[0] = (unsigned char)(length & 0xFF);
  record[1] = (unsigned char)(length >> 8);
  size_t size = last ? 2 + (size_t)length : sizeof record;
  if (fwrite(record, 1, size, file) != size) {
    perror("make_rumor_file: write");
    exit(1);
  }
}

int main(int argc, char** argv) {
  long count = argc == 3 ? strtol(argv[1], NULL, 10) : 0;
  if (count < 1 || count > 9999999) {
    fprintf(stderr, "usage: make_rumor_file COUNT PATH (COUNT from 1 to 9999999)\n");
    return 2;
  }
  FILE* file = fopen(argv[2], "wb");
  if (file == NULL) {
    perror("make_rumor_file: open");
    return 1;
  }
  put_record(file, 0, "%ld", count);
  for (long k = 1; k <= count; ++k) {
    put_record(file, k == count, "\x1b[0;1;3%ldmrumor %07ld from the board\x1b[0m", k % 7 + 1, k);
  }
  if (fclose(file) != 0) {
    perror("make_rumor_file: close");
    return 1;
  }
  return 0;
}
