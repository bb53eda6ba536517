/* Shows a file as a board does (open, read to the end) COUNT times, PAUSE_US apart, while other
 * machines keep replacing it: how many first tries fail, at the open or at a read, and how many
 * shows still fail after TRIES tries 10 ms apart; the longest show a retry saved. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum Failed { kNone = -1, kAtOpen, kAtRead, kEmpty };

static void pause_for(long microseconds) {
  struct timespec pause = {microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

static double now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e3 + (double)now.tv_nsec / 1e6;
}

/* A show with no more than the line break before the rumor counts as a failed one. */
static enum Failed show(const char* path, int* error) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    *error = errno;
    return kAtOpen;
  }
  char buffer[4096];
  ssize_t n;
  size_t total = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) total += (size_t)n;
  *error = n < 0 ? errno : 0;
  close(fd);
  return n < 0 ? kAtRead : total <= 2 ? kEmpty : kNone;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: first_shows PATH COUNT PAUSE_US TRIES\n");
    return 2;
  }
  const char* path = argv[1];
  const int count = atoi(argv[2]), pause_us = atoi(argv[3]), tries = atoi(argv[4]);
  int first[3] = {0}, stale = 0, missing = 0, given_up = 0;
  double longest_saved_ms = 0;
  for (int i = 0; i < count; ++i) {
    const double start = now_ms();
    enum Failed failed = kNone;
    int try = 0;
    for (; try < tries; ++try) {
      int error = 0;
      failed = show(path, &error);
      if (failed == kNone) break;
      if (try == 0) {
        ++first[failed];
        stale += error == ESTALE;
        missing += error == ENOENT;
      }
      pause_for(10000);
    }
    if (failed != kNone) {
      ++given_up;
    } else if (try > 0 && now_ms() - start > longest_saved_ms) {
      longest_saved_ms = now_ms() - start;
    }
    pause_for(pause_us);
  }
  const int failed = first[kAtOpen] + first[kAtRead] + first[kEmpty];
  printf(
      "%d shows: first try failed %d (%.1f %%: %d at the open, %d at a read, %d empty; "
      "%d ESTALE, %d ENOENT); failed after %d tries %d (%.1f %%); longest show a retry saved "
      "%.0f ms\n",
      count, failed, 100.0 * failed / count, first[kAtOpen], first[kAtRead], first[kEmpty], stale,
      missing, tries, given_up, 100.0 * given_up / count, longest_saved_ms);
  return 0;
}
