#include "platform/standard_console.h"

#include <unistd.h>

#include "common/error.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_size.h"

namespace murmlix {
namespace {

// Whether the window on standard output has room for rows x columns. One of unknown size has
// room for the text screen, as it always had, but not for the graphics picture.
bool window_has_room(int rows, int columns, bool unknown_has_room) {
  const std::optional<std::pair<int, int>> size = terminal_size(STDOUT_FILENO);
  if (!size) return unknown_has_room;
  return size->first >= rows && size->second >= columns;
}

Charset charset() { return locale_is_utf8() ? Charset::kUtf8 : Charset::kRaw; }

}  // namespace

StandardConsole::StandardConsole(CapabilityReader read_capabilities)
    : read_capabilities_(read_capabilities),
      terminal_(isatty(STDOUT_FILENO) == 1),
      stream_(STDOUT_FILENO, std::nullopt, terminal_) {
  console_.set_listener(&stream_);
}

StandardConsole::~StandardConsole() {
  catch_up();  // a resume or a window change just before the end
  if (held_) {
    give_screen_back();
  } else {
    if (graphics_) graphics_->end();
    if (renderer_) renderer_->end(console_);
  }
  if (graphics_) set_graphics_taken({});
  if (renderer_) {
    set_full_screen_taken({});
  } else {
    stream_.flush();
  }
  posix_keyboard_.reset();  // gives the terminal its modes back
}

// A terminal that cannot place the cursor cannot show a screen, any more than a small one can.
void StandardConsole::begin_full_screen() {
  if (!terminal_ || renderer_) return;
  if (!capabilities().cursor_addressing ||
      !window_has_room(Console::kRows, Console::kColumns, true)) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream_.flush();
  console_.set_listener(nullptr);
  hold_keyboard();  // keys typed while the screen is drawn are not echoed
  renderer_.emplace(screen_, capabilities(), charset());
  set_full_screen_taken(renderer_->leave_sequence());
  renderer_->begin();
}

void StandardConsole::begin_graphics() {
  if (graphics_) return;
  // An unknown size cannot be taken for the 30 rows the picture needs.
  if (!terminal_ || !GraphicsRenderer::can_show(capabilities()) ||
      !window_has_room(GraphicsScreen::kRows, GraphicsScreen::kColumns, false)) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream_.flush();
  hold_keyboard();  // keys typed while the picture is drawn are not echoed
  graphics_.emplace(screen_, capabilities(), charset());
  set_graphics_taken(graphics_->leave_sequence());
  graphics_->begin();
}

void StandardConsole::show(const GraphicsScreen& screen) {
  if (!graphics_) return;
  picture_ = screen;
  catch_up();
  if (!held_) graphics_->show(*picture_);
}

void StandardConsole::flush() {
  const bool whole = catch_up();
  if (renderer_) {
    if (!held_) renderer_->flush(console_);
  } else {
    stream_.flush();
  }
  // A picture waiting for a key has no show to come before the key.
  if (whole && graphics_ && picture_) graphics_->show(*picture_);
}

bool StandardConsole::catch_up() {
  if (!take_terminal_request()) return false;
  if (posix_keyboard_) posix_keyboard_->take_raw_mode_again();
  if (!renderer_ && !graphics_) return false;
  held_ = !holds_terminal(STDOUT_FILENO) || !window_fits();
  if (held_) return false;
  const bool given_back = retake_screen();
  if (renderer_) renderer_->forget_terminal_state();
  if (graphics_) {
    if (given_back) {
      graphics_->forget_terminal_state();
    } else {
      graphics_->forget_picture();
    }
  }
  return true;
}

bool StandardConsole::window_fits() const {
  if (graphics_) return window_has_room(GraphicsScreen::kRows, GraphicsScreen::kColumns, false);
  return window_has_room(Console::kRows, Console::kColumns, true);
}

const TerminalCapabilities& StandardConsole::capabilities() {
  if (!capabilities_) {
    capabilities_ = read_capabilities_ != nullptr ? read_capabilities_() : ansi_bbs_capabilities();
  }
  return *capabilities_;
}

PosixKeyboard& StandardConsole::posix_keyboard() {
  if (!posix_keyboard_) {
    catch_job_control_signals();  // before raw mode, so that no stop can find it unguarded
    posix_keyboard_.emplace(STDIN_FILENO);
  }
  return *posix_keyboard_;
}

std::string StandardConsole::FlushingKeyboard::poll() {
  owner_.flush();
  return owner_.posix_keyboard().poll();
}

// A terminal request wakes the wait: the screen is repainted before it waits again.
std::string StandardConsole::FlushingKeyboard::wait() {
  PosixKeyboard& keyboard = owner_.posix_keyboard();  // first: it opens the request pipe
  for (;;) {
    owner_.flush();
    std::string key = keyboard.wait_or_wake(terminal_request_fd());
    if (!key.empty()) return key;
  }
}

}  // namespace murmlix
