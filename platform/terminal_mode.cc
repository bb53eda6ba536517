#include "platform/terminal_mode.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

#include "common/error.h"
#include "platform/errno_error.h"

namespace murmlix {
namespace {

// Saved settings live in fixed slots, so a signal handler can restore them without locks or
// allocation. A program holds one terminal and COM1; a few slots leave room for nesting.
enum SlotState : int { kFree, kFilling, kSaved };

struct SavedMode {
  std::atomic<int> state{kFree};
  int fd = -1;
  termios settings{};
  bool drop_control_lines = false;
  unsigned long order = 0;  // later raw modes were saved over earlier ones: undo them first
};

constexpr int kSlots = 4;
SavedMode saved_modes[kSlots];
std::atomic<unsigned long> saves_so_far{0};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read the slot states");

int apply(int fd, const termios& settings) {
  int result;
  do {
    result = ::tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

termios raw_settings(termios settings) {
  // Bytes arrive as sent: no CR/LF translation, stripping, parity marks or flow control.
  settings.c_iflag &= ~(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON);
  settings.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

int claim_slot() {
  for (int slot = 0; slot < kSlots; ++slot) {
    int expected = kFree;
    if (saved_modes[slot].state.compare_exchange_strong(expected, kFilling)) return slot;
  }
  raise(ErrorCode::kTooManyFiles);
}

int save_settings(int fd, const termios& settings, bool drop_control_lines) {
  int slot = claim_slot();
  SavedMode& saved = saved_modes[slot];
  saved.fd = fd;
  saved.settings = settings;
  saved.drop_control_lines = drop_control_lines;
  saved.order = saves_so_far.fetch_add(1) + 1;
  saved.state.store(kSaved);
  return slot;
}

}  // namespace

TerminalRawMode::TerminalRawMode(int fd) {
  if (!::isatty(fd)) return;
  termios original{};
  if (::tcgetattr(fd, &original) != 0) raise_errno(errno);
  int slot = save_settings(fd, original, false);
  SavedMode& saved = saved_modes[slot];
  if (apply(fd, raw_settings(original)) != 0) {
    int error = errno;
    saved.state.store(kFree);
    raise_errno(error);
  }
  slot_ = slot;
}

TerminalRawMode::~TerminalRawMode() {
  if (!active()) return;
  SavedMode& saved = saved_modes[slot_];
  if (holds_terminal(saved.fd)) apply(saved.fd, saved.settings);
  saved.state.store(kFree);
}

void TerminalRawMode::take_again() {
  if (!active()) return;
  const SavedMode& saved = saved_modes[slot_];
  // A terminal that went away shows as the end of input at the next read.
  if (holds_terminal(saved.fd)) apply(saved.fd, raw_settings(saved.settings));
}

KeptTerminalSettings::KeptTerminalSettings(int fd, const termios& settings, bool drop_control_lines)
    : slot_(save_settings(fd, settings, drop_control_lines)) {}

KeptTerminalSettings::~KeptTerminalSettings() { saved_modes[slot_].state.store(kFree); }

void restore_terminal_modes() noexcept {
  int saved_errno = errno;
  unsigned long restored_down_to = std::numeric_limits<unsigned long>::max();
  for (;;) {
    const SavedMode* newest = nullptr;
    for (const SavedMode& saved : saved_modes) {
      if (saved.state.load() != kSaved || saved.order >= restored_down_to) continue;
      if (newest == nullptr || saved.order > newest->order) newest = &saved;
    }
    if (newest == nullptr) break;
    if (holds_terminal(newest->fd)) {
      static constexpr int kControlLines = TIOCM_DTR | TIOCM_RTS;
      if (newest->drop_control_lines) ::ioctl(newest->fd, TIOCMBIC, &kControlLines);
      apply(newest->fd, newest->settings);
    }
    restored_down_to = newest->order;
  }
  errno = saved_errno;
}

bool holds_terminal(int fd) noexcept {
  const int saved_errno = errno;
  // Not the controlling terminal (or not a terminal, or hung up): no job control applies.
  const pid_t foreground = ::tcgetpgrp(fd);
  const bool held = foreground < 0 || foreground == ::getpgrp();
  errno = saved_errno;
  return held;
}

}  // namespace murmlix
