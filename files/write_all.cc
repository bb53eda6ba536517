#include "files/write_all.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/system_calls.h"

namespace murmlix {
namespace {

using Clock = std::chrono::steady_clock;

void cut_write_short(int /*signal*/) {}

// Without SA_RESTART, so that the signal ends a held write with what it took (or EINTR). A
// mask inherited from the board could block it: the signal is this sink's own, so it is let in.
void catch_timer_signal() {
  static const bool caught = [] {
    struct sigaction action {};
    action.sa_handler = cut_write_short;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGALRM, &action, nullptr) == 0;
  }();
  (void)caught;
  sigset_t timer_signal;
  sigemptyset(&timer_signal);
  sigaddset(&timer_signal, SIGALRM);
  ::sigprocmask(SIG_UNBLOCK, &timer_signal, nullptr);
}

timeval as_timeval(std::chrono::milliseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  return {static_cast<time_t>(seconds.count()),
          static_cast<suseconds_t>(std::chrono::microseconds(time - seconds).count())};
}

// Repeats: a signal that came just before the write began would otherwise leave it held.
void arm_timer(std::chrono::milliseconds first) {
  itimerval timer{};
  timer.it_value = as_timeval(std::max(first, std::chrono::milliseconds(1)));
  timer.it_interval = as_timeval(std::chrono::milliseconds(100));
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm_timer() {
  const itimerval none{};
  ::setitimer(ITIMER_REAL, &none, nullptr);
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = system_calls.write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;  // no room for even one byte
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A full stream is waited for in poll, which needs no signal; the timer guards only the write,
// which may still be held when the stream has less room than the bytes need.
bool write_all_within(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit) {
  catch_timer_signal();
  Clock::time_point moved = Clock::now();
  while (!bytes.empty()) {
    const auto left =
        stall_limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - moved);
    if (left <= std::chrono::milliseconds(0)) return false;
    pollfd stream{fd, POLLOUT, 0};
    const int polled = ::poll(&stream, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) return false;
    if (polled <= 0) continue;  // the time left is checked again
    arm_timer(left);
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    disarm_timer();
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      moved = Clock::now();
    } else if (written == 0 || error != EINTR) {
      return false;
    }
  }
  return true;
}

bool DescriptorSink::write(std::string_view bytes) {
  if (!stall_limit_) return write_all(fd_, bytes);
  if (stalled_) return false;
  if (write_all_within(fd_, bytes, *stall_limit_)) return true;
  stalled_ = true;
  return false;
}

}  // namespace murmlix
