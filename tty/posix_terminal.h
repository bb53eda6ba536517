// The Terminal of a program: standard output and input, the terminal's modes and the signals of
// job control (signals.h).
#pragma once

#include <optional>
#include <utility>

#include "common/terminal.h"
#include "files/write_all.h"
#include "process/run_settings.h"
#include "tty/posix_keyboard.h"

namespace murmlix {

class PosixTerminal : public Terminal {
 public:
  // Reads what the terminal named term can do (a terminfo entry), the first time a full screen
  // asks; term and colorterm are the settings' values, null when unset.
  using CapabilityReader = TerminalCapabilities (*)(const char* term, const char* colorterm);

  // The charset comes from the settings' locale names. Without a reader a full screen is drawn
  // in the ANSI-BBS subset. Makes no system call: a logon run that prints one line pays only for
  // what it asks.
  explicit PosixTerminal(TerminalSettings settings, CapabilityReader read_capabilities = nullptr)
      : settings_(std::move(settings)), read_capabilities_(read_capabilities) {}
  // Gives the terminal back the modes it had before the keys were held.
  ~PosixTerminal() override = default;

  ByteSink& output() override { return output_; }
  // The same sink, for bounding its writes when the caller's line is standard output.
  DescriptorSink& output_sink() { return output_; }
  bool output_is_terminal() override;
  bool attended() override;
  std::optional<Size> window_size() override;
  TerminalCapabilities capabilities() override;
  Charset charset() override;

  void hold_keys() override { keyboard(); }
  std::string poll_key() override { return keyboard().poll(); }
  std::string wait_key_or_request() override;
  void discard_typed_keys(std::chrono::milliseconds settle) override;

  bool take_request() override;
  bool holds_foreground() override;
  void set_text_screen_taken(std::string_view leave_sequence) override;
  void set_graphics_taken(std::string_view leave_sequence) override;
  void give_screen_back() override;
  bool retake_screen() override;

 private:
  PosixKeyboard& keyboard();

  TerminalSettings settings_;
  CapabilityReader read_capabilities_;
  DescriptorSink output_{STDOUT_FILENO};
  std::optional<bool> output_is_terminal_;
  std::optional<Charset> charset_;
  std::optional<PosixKeyboard> keyboard_;
};

}  // namespace murmlix
