#include "process/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "process/signal_undo.h"
#include "process/terminal_settings.h"

namespace murmlix {
namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The bytes a handler writes to give a screen back, kept where it can read them: filled before
// the flag that says the screen is taken is set.
struct LeaveSequence {
  char bytes[512] = {};
  std::size_t size = 0;
  std::atomic<bool> taken = false;

  void set(std::string_view sequence) {
    taken = false;
    size = std::min(sequence.size(), sizeof bytes);
    sequence.copy(bytes, size);
    taken = !sequence.empty();
  }
  std::string_view view() const { return {bytes, size}; }
};

LeaveSequence full_screen;
LeaveSequence graphics;
// From a stop that gave the screen back until the program draws it whole again: what is on the
// terminal is the shell's, and must not be "given back" a second time.
std::atomic<bool> screen_given_back = false;

std::atomic<bool> request_pending = false;
// Opened before the handlers that write to it are installed, and never closed.
int request_pipe[2] = {-1, -1};
struct sigaction stop_handling {};

void write_out(std::string_view bytes) noexcept {
  ssize_t ignored = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
  (void)ignored;
}

void leave_screen(bool hung_up) noexcept {
  if (!full_screen.taken.load() && !graphics.taken.load()) return;
  if (!holds_terminal(STDOUT_FILENO) || screen_given_back.exchange(true)) return;
  // A caller who hung up gets nothing more; the terminal is gone.
  if (!hung_up && full_screen.taken.load()) write_out(full_screen.view());
  // Its leading ESC also cuts off a sequence the signal interrupted. Written on a hang-up too:
  // a terminal that is still there must not be left on the alternate screen.
  if (graphics.taken.load()) write_out(graphics.view());
}

// The byte before the flag: a poll that wakes for the byte then finds the flag set (a handler
// on another thread may be half-way), and a drained byte leaves the flag for the next check.
void make_request() noexcept {
  const int saved_errno = errno;
  const char byte = 0;
  ssize_t ignored = ::write(request_pipe[1], &byte, 1);  // a full pipe wakes a poll already
  (void)ignored;
  request_pending.store(true);
  errno = saved_errno;
}

void request_on_signal(int) { make_request(); }

void end_on_signal(int signal_number) {
  undo_before_ending();
  leave_screen(signal_number == SIGHUP);
  _exit(0);
}

// The default action, a stop, from inside the handler: the signal is blocked while its handler
// runs, so it is raised pending and unblocked; the program stops in sigprocmask.
void stop_on_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal_modes();
  leave_screen(false);
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &by_default, nullptr);
  sigset_t just_this;
  ::sigemptyset(&just_this);
  ::sigaddset(&just_this, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::sigaction(signal_number, &stop_handling, nullptr);
  // Resumed. SIGCONT makes a request too, but in an orphaned process group the kernel discards
  // the stop and no SIGCONT comes: the terminal must be taken again all the same.
  make_request();
  errno = saved_errno;
}

}  // namespace

void install_signal_handlers() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
}

void catch_job_control_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  // Without the pipe a request is still served, only not during a key wait before the key.
  if (::pipe2(request_pipe, O_CLOEXEC | O_NONBLOCK) != 0) request_pipe[0] = request_pipe[1] = -1;

  // SA_RESTART: a read, a write or a lock wait the signal interrupted goes on afterwards
  // (poll(2) never restarts; the pipe wakes it).
  struct sigaction request {};
  request.sa_handler = request_on_signal;
  request.sa_flags = SA_RESTART;
  sigemptyset(&request.sa_mask);
  for (int signal_number : {SIGCONT, SIGWINCH}) sigaction(signal_number, &request, nullptr);

  stop_handling.sa_handler = stop_on_signal;
  stop_handling.sa_flags = SA_RESTART;
  sigemptyset(&stop_handling.sa_mask);
  // One stop at a time: another waits until the program has resumed from the first.
  for (int signal_number : kStopSignals) sigaddset(&stop_handling.sa_mask, signal_number);
  for (int signal_number : kStopSignals) {
    struct sigaction previous {};
    sigaction(signal_number, &stop_handling, &previous);
    if (previous.sa_handler == SIG_IGN) sigaction(signal_number, &previous, nullptr);
  }
}

bool take_terminal_request() {
  if (!request_pending.exchange(false)) return false;
  char bytes[64];
  while (::read(request_pipe[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

int terminal_request_fd() { return request_pipe[0]; }

void set_full_screen_taken(std::string_view leave_sequence) {
  screen_given_back = false;
  full_screen.set(leave_sequence);
}

void set_graphics_taken(std::string_view leave_sequence) {
  screen_given_back = false;
  graphics.set(leave_sequence);
}

void give_screen_back() { leave_screen(false); }

bool retake_screen() { return screen_given_back.exchange(false); }

}  // namespace murmlix
