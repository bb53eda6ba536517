// The keyboard over standard input: a terminal held in raw mode, or a pipe or file whose bytes
// are the keys typed (printf 'abc\rs' | murmlix A). Both go through the same sequence decoding.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>

#include "common/keyboard.h"
#include "terminal/key_decoder.h"
#include "tty/terminal_mode.h"

namespace murmlix {

class PosixKeyboard : public Keyboard {
 public:
  // How long a lone ESC waits for the rest of a sequence before it is the Escape key.
  static constexpr std::chrono::milliseconds kEscapePause{50};

  // bytes: how typed characters beyond ASCII arrive (key_decoder.h).
  explicit PosixKeyboard(int fd = STDIN_FILENO, KeyDecoder::Bytes bytes = KeyDecoder::Bytes::kRaw)
      : fd_(fd), raw_mode_(fd), decoder_(bytes) {}

  std::string poll() override;
  std::string wait() override { return wait_or_wake(-1); }
  // As wait(), but also ends, returning nothing, once wake_fd is readable (-1: never), so that
  // something a signal asked for is not left until the next key.
  std::string wait_or_wake(int wake_fd);
  // Raw mode again after a job-control shell gave the terminal its own modes.
  void take_raw_mode_again() { raw_mode_.take_again(); }

 private:
  using Clock = std::chrono::steady_clock;

  // Reads what arrives within timeout_ms (-1: until something does) and decodes it. Returns
  // whether it ended because wake_fd is readable.
  bool read_input(int timeout_ms, int wake_fd);
  // Makes a lone ESC whose pause has passed the Escape key. Returns the milliseconds left of the
  // pause of a lone ESC still waiting, or -1 when none waits.
  int settle_escape();
  std::string next_key_or_end();

  int fd_;
  TerminalRawMode raw_mode_;
  KeyDecoder decoder_;
  Clock::time_point escape_arrived_;
  bool ended_ = false;
};

}  // namespace murmlix
