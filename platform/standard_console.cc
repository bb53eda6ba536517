#include "platform/standard_console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "common/error.h"
#include "platform/output_file.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_size.h"

namespace murmlix {
namespace {

// Written by a signal handler while a full-screen feature has the terminal: colours reset,
// auto-wrap back on, the cursor below the 25 rows of the screen and shown again.
constexpr char kLeaveFullScreen[] = "\x1b[0m\x1b[?7h\x1b[25;1H\r\n\x1b[?25h";
std::atomic<bool> full_screen_active = false;
std::atomic<bool> graphics_active = false;

void end_on_signal(int signal_number) {
  remove_unfinished_output();
  restore_terminal_modes();
  // A caller who hung up gets nothing more; the terminal is gone.
  if (signal_number != SIGHUP && full_screen_active.load()) {
    ssize_t ignored = ::write(STDOUT_FILENO, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
    (void)ignored;
  }
  // Its leading ESC also cuts off a sequence the signal interrupted. Written on a hang-up too:
  // a terminal that is still there must not be left on the alternate screen.
  if (graphics_active.load()) {
    ssize_t ignored = ::write(STDOUT_FILENO, kLeaveGraphics.data(), kLeaveGraphics.size());
    (void)ignored;
  }
  _exit(0);
}

}  // namespace

StandardConsole::StandardConsole()
    : terminal_(isatty(STDOUT_FILENO) == 1),
      stream_(STDOUT_FILENO, StreamOutput::Charset::kFromLocale, terminal_) {
  console_.set_listener(&stream_);
}

StandardConsole::~StandardConsole() {
  if (graphics_) {
    graphics_->end();
    graphics_active = false;
  }
  if (renderer_) {
    renderer_->end(console_);
    full_screen_active = false;
  } else {
    stream_.flush();
  }
  posix_keyboard_.reset();  // gives the terminal its modes back
}

void StandardConsole::begin_full_screen() {
  if (!terminal_ || renderer_) return;
  std::optional<std::pair<int, int>> size = terminal_size(STDOUT_FILENO);
  if (size && (size->first < Console::kRows || size->second < Console::kColumns)) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream_.flush();
  console_.set_listener(nullptr);
  hold_keyboard();  // keys typed while the screen is drawn are not echoed
  renderer_.emplace(STDOUT_FILENO, locale_is_utf8() ? ScreenRenderer::Charset::kUtf8
                                                    : ScreenRenderer::Charset::kRaw);
  full_screen_active = true;
  renderer_->begin();
}

void StandardConsole::begin_graphics() {
  if (graphics_) return;
  // An unknown size cannot be taken for the 30 rows the picture needs.
  const std::optional<std::pair<int, int>> size =
      terminal_ ? terminal_size(STDOUT_FILENO) : std::nullopt;
  if (!size || size->first < GraphicsScreen::kRows || size->second < GraphicsScreen::kColumns) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream_.flush();
  hold_keyboard();  // keys typed while the picture is drawn are not echoed
  graphics_.emplace(STDOUT_FILENO, locale_is_utf8() ? GraphicsRenderer::Charset::kUtf8
                                                    : GraphicsRenderer::Charset::kRaw);
  graphics_active = true;
  graphics_->begin();
}

void StandardConsole::show(const GraphicsScreen& screen) {
  if (graphics_) graphics_->show(screen);
}

void StandardConsole::flush() {
  if (renderer_) {
    renderer_->flush(console_);
  } else {
    stream_.flush();
  }
}

PosixKeyboard& StandardConsole::posix_keyboard() {
  if (!posix_keyboard_) posix_keyboard_.emplace(STDIN_FILENO);
  return *posix_keyboard_;
}

std::string StandardConsole::FlushingKeyboard::poll() {
  owner_.flush();
  return owner_.posix_keyboard().poll();
}

std::string StandardConsole::FlushingKeyboard::wait() {
  owner_.flush();
  return owner_.posix_keyboard().wait();
}

void install_signal_handlers() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

}  // namespace murmlix
