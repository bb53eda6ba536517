/*
 * Keeps two fixed tables, files to unlink and terminals to set back, which owners fill in ordinary
 * code and signal handlers walk. An owner claims a free slot, writes its fields and only then
 * marks it kSet; giving it back is a single store of kFree. undo_before_ending() removes the files
 * and then calls restore_terminal_modes(), which also serves alone for a stop. Neither walk
 * changes a slot's state, so registrations outlast an undo.
 */
#include "process/signal_undo.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <limits>

#include "common/error.h"
#include "process/terminal_settings.h"

namespace murmlix {
namespace {

// A slot is claimed (kFilling) before it is written and shown to the handlers (kSet) only once
// whole; a handler reads only kSet slots.
enum SlotState : int { kFree, kFilling, kSet };
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read the slot states");

template <typename Slot, int kCount>
int claim(Slot (&slots)[kCount]) noexcept {
  for (int slot = 0; slot < kCount; ++slot) {
    // Set afresh for each slot: a failed exchange overwrites it with the state it found.
    int expected = kFree;
    if (slots[slot].state.compare_exchange_strong(expected, kFilling)) return slot;
  }
  return -1;
}

struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
  dev_t device = 0;
  ino_t inode = 0;
};

// A run writes one replacement at a time; the rest is room to spare.
constexpr int kTemporarySlots = 4;
TemporarySlot temporaries[kTemporarySlots];

struct TerminalSlot {
  std::atomic<int> state{kFree};
  int fd = -1;
  termios settings{};
  bool drop_control_lines = false;
  unsigned long order = 0;  // later settings were saved over earlier ones: put back first
};

// A program holds one terminal and COM1; a few slots leave room for nesting.
constexpr int kTerminalSlots = 4;
TerminalSlot terminals[kTerminalSlots];
std::atomic<unsigned long> terminals_so_far{0};

// Device and inode together identify the file. lstat does not follow a symbolic link now at the
// name, so the link is compared as itself and left alone.
void remove_if_still_named(const TemporarySlot& slot) noexcept {
  struct stat named;
  if (::lstat(slot.path, &named) == 0 && named.st_dev == slot.device &&
      named.st_ino == slot.inode) {
    ::unlink(slot.path);
  }
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : kEndingSignals) sigaddset(&ending, signal_number);
  sigprocmask(SIG_BLOCK, &ending, &before_);
}

// Putting the old mask back, rather than unblocking, lets holds nest: an inner one found the
// signals blocked and leaves them so.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void TemporaryToRemove::register_file(const std::string& path, const struct stat& file) noexcept {
  // One object holds one slot, so registering again drops the former file.
  release();
  // The longest path that fits is one byte shorter than the array, leaving room for the NUL.
  if (path.size() >= sizeof TemporarySlot::path) return;
  const int slot = claim(temporaries);
  if (slot < 0) return;
  TemporarySlot& entry = temporaries[slot];
  path.copy(entry.path, path.size());
  entry.path[path.size()] = '\0';
  entry.device = file.st_dev;
  entry.inode = file.st_ino;
  entry.state.store(kSet);
  slot_ = slot;
}

void TemporaryToRemove::release() noexcept {
  if (slot_ < 0) return;
  temporaries[slot_].state.store(kFree);
  slot_ = -1;
}

TerminalSettingsToRestore::TerminalSettingsToRestore(int fd, const termios& settings,
                                                     bool drop_control_lines)
    : slot_(claim(terminals)) {
  // The destructor uses slot_ as an index unchecked, so construction must not complete without a
  // slot.
  if (slot_ < 0) raise(ErrorCode::kTooManyFiles);
  TerminalSlot& entry = terminals[slot_];
  entry.fd = fd;
  entry.settings = settings;
  entry.drop_control_lines = drop_control_lines;
  entry.order = terminals_so_far.fetch_add(1) + 1;
  entry.state.store(kSet);
}

TerminalSettingsToRestore::~TerminalSettingsToRestore() { terminals[slot_].state.store(kFree); }

void undo_before_ending() noexcept {
  // A handler may interrupt code between a failed call and its look at errno.
  const int saved_errno = errno;
  for (const TemporarySlot& slot : temporaries) {
    if (slot.state.load() == kSet) remove_if_still_named(slot);
  }
  restore_terminal_modes();
  errno = saved_errno;
}

void restore_terminal_modes() noexcept {
  const int saved_errno = errno;
  // Picks by falling order without sorting or marking slots: with orders 1, 2 and 3 set, the
  // passes take 3, then the highest below 3, then 1, and the next finds none.
  unsigned long restored_down_to = std::numeric_limits<unsigned long>::max();
  for (;;) {
    const TerminalSlot* newest = nullptr;
    for (const TerminalSlot& slot : terminals) {
      if (slot.state.load() != kSet || slot.order >= restored_down_to) continue;
      if (newest == nullptr || slot.order > newest->order) newest = &slot;
    }
    if (newest == nullptr) break;
    if (holds_terminal(newest->fd)) {
      static constexpr int kControlLines = TIOCM_DTR | TIOCM_RTS;
      if (newest->drop_control_lines) ::ioctl(newest->fd, TIOCMBIC, &kControlLines);
      set_terminal_settings(newest->fd, newest->settings);
    }
    // Lowered for a skipped terminal too, or the next pass would choose the same slot again
    // without end.
    restored_down_to = newest->order;
  }
  errno = saved_errno;
}

}  // namespace murmlix
