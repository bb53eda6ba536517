/*
 * Answers what a program asks about its terminal from the settings given at construction, from
 * standard input and output, and from the process-wide job-control functions. Whether output is a
 * terminal and which charset applies are worked out on first use and kept, while the window size
 * is asked anew at each call. The keyboard is also built on first use, so whichever call needs
 * keys first also catches the job-control signals and lets the charset decide how typed bytes are
 * decoded.
 */
#include "tty/posix_terminal.h"

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "process/signals.h"
#include "process/terminal_settings.h"
#include "terminal/locale_charset.h"
#include "tty/terminal_size.h"

namespace murmlix {
namespace {

// The pointer borrows from the optional, so it lasts only while that string is unchanged. A set
// but empty variable gives "", not null.
const char* value_or_null(const std::optional<std::string>& variable) {
  return variable ? variable->c_str() : nullptr;
}

}  // namespace

bool PosixTerminal::output_is_terminal() {
  if (!output_is_terminal_) output_is_terminal_ = isatty(STDOUT_FILENO) == 1;
  return *output_is_terminal_;
}

bool PosixTerminal::attended() { return output_is_terminal() && isatty(STDIN_FILENO) == 1; }

std::optional<Terminal::Size> PosixTerminal::window_size() {
  const std::optional<std::pair<int, int>> size = terminal_size(STDOUT_FILENO);
  if (!size) return std::nullopt;
  return Size{size->first, size->second};
}

TerminalCapabilities PosixTerminal::capabilities() {
  if (read_capabilities_ == nullptr) return ansi_bbs_capabilities();
  return read_capabilities_(value_or_null(settings_.term), value_or_null(settings_.colorterm));
}

Charset PosixTerminal::charset() {
  if (!charset_) {
    charset_ = charset_of_locale(value_or_null(settings_.lc_all), value_or_null(settings_.lc_ctype),
                                 value_or_null(settings_.lang));
  }
  return *charset_;
}

std::string PosixTerminal::wait_key_or_request() {
  PosixKeyboard& keys = keyboard();  // first: it opens the request pipe
  return keys.wait_or_wake(terminal_request_fd());
}

void PosixTerminal::discard_typed_keys(std::chrono::milliseconds settle) {
  // tv_nsec must stay below one billion, so whole seconds are split off: 1500 ms becomes 1 s and
  // 500000000 ns. The pause comes before the flush so that bytes arriving during it are dropped
  // too.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settle);
  timespec pause{static_cast<time_t>(seconds.count()),
                 static_cast<long>(std::chrono::nanoseconds(settle - seconds).count())};
  nanosleep(&pause, nullptr);
  tcflush(STDIN_FILENO, TCIFLUSH);
}

bool PosixTerminal::take_request() {
  if (!take_terminal_request()) return false;
  // Tests the member instead of calling keyboard(), which would build one and hold the keys merely
  // because a request came.
  if (keyboard_) keyboard_->take_raw_mode_again();
  return true;
}

bool PosixTerminal::holds_foreground() { return holds_terminal(STDOUT_FILENO); }

void PosixTerminal::set_text_screen_taken(std::string_view leave_sequence) {
  set_full_screen_taken(leave_sequence);
}

void PosixTerminal::set_graphics_taken(std::string_view leave_sequence) {
  // Without the namespace the name would find this method itself and recurse; the two methods
  // below need it for the same reason.
  murmlix::set_graphics_taken(leave_sequence);
}

void PosixTerminal::give_screen_back() { murmlix::give_screen_back(); }

bool PosixTerminal::retake_screen() { return murmlix::retake_screen(); }

PosixKeyboard& PosixTerminal::keyboard() {
  if (!keyboard_) {
    catch_job_control_signals();  // before raw mode, so that no stop can find it unguarded
    // A terminal whose console shows code page 437 as UTF-8 types UTF-8; a pipe's bytes are
    // taken as they are.
    const bool utf8 = charset() == Charset::kUtf8 && isatty(STDIN_FILENO) == 1;
    keyboard_.emplace(STDIN_FILENO, utf8 ? KeyDecoder::Bytes::kUtf8 : KeyDecoder::Bytes::kRaw);
  }
  return *keyboard_;
}

}  // namespace murmlix
