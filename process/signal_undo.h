// What a signal that ends or stops the program must undo first, in one registry: the temporaries
// being written (removed) and the terminals whose settings the program changed (put back). Each
// owner registers what it does, explicitly, for as long as it is to be undone; the handlers of
// signals.h only walk the registry. Entries live in fixed slots claimed and given back through
// lock-free atomics, so a handler reads them without locks or allocation.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <string>

namespace murmlix {

// The signals whose handler ends the run in order (signals.h).
inline constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Holds the ending signals back for as long as it lives: from the creation of something that
// must be undone to its registration, so that none is left behind unregistered.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A temporary an ending signal removes, while registered, if its name still leads to the file:
// after a rename the name may be another writer's.
class TemporaryToRemove {
 public:
  TemporaryToRemove() = default;
  ~TemporaryToRemove() { release(); }
  TemporaryToRemove(const TemporaryToRemove&) = delete;
  TemporaryToRemove& operator=(const TemporaryToRemove&) = delete;

  // The file at path, as fstat(2) found it. A path too long for a slot, or every slot taken,
  // leaves it unregistered: a leftover for the next writer to reclaim.
  void register_file(const std::string& path, const struct stat& file) noexcept;
  // No longer removed: renamed, or removed by its owner.
  void release() noexcept;

 private:
  int slot_ = -1;
};

// A terminal's settings an ending or stopping signal puts back while this lives, unless another
// process group holds the terminal's foreground (its modes are that group's then). With
// drop_control_lines DTR and RTS are dropped first, as closing a port the program opened does.
class TerminalSettingsToRestore {
 public:
  // Too many files when every slot is taken.
  TerminalSettingsToRestore(int fd, const termios& settings, bool drop_control_lines);
  ~TerminalSettingsToRestore();
  TerminalSettingsToRestore(const TerminalSettingsToRestore&) = delete;
  TerminalSettingsToRestore& operator=(const TerminalSettingsToRestore&) = delete;

 private:
  int slot_;
};

// What an ending signal undoes: every registered temporary removed, then every terminal given
// its settings back as restore_terminal_modes() does. Async-signal-safe.
void undo_before_ending() noexcept;

// Gives every registered terminal its settings back, newest first, so that settings saved over
// earlier ones (a nested raw mode) are undone before them. What a stop undoes. Async-signal-safe.
void restore_terminal_modes() noexcept;

}  // namespace murmlix
