#include "terminal/standard_console.h"

#include "common/error.h"

namespace murmlix {

StandardConsole::~StandardConsole() {
  catch_up();  // a resume or a window change just before the end
  if (held_) {
    terminal().give_screen_back();
  } else {
    if (graphics_) graphics_->end();
    if (renderer_) renderer_->end(model());
  }
  if (graphics_) terminal().set_graphics_taken({});
  if (renderer_) terminal().set_text_screen_taken({});
}

// A terminal that cannot place the cursor cannot show a screen, any more than a small one can.
void StandardConsole::begin_full_screen() {
  if (renderer_ || !terminal().output_is_terminal()) return;
  if (!capabilities().cursor_addressing || !window_fits(false)) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream().flush();
  model().set_listener(nullptr);
  model().keep_cells();
  terminal().hold_keys();  // keys typed while the screen is drawn are not echoed
  renderer_ =
      std::make_unique<ScreenRenderer>(terminal().output(), capabilities(), terminal().charset());
  terminal().set_text_screen_taken(renderer_->leave_sequence());
  renderer_->begin();
}

void StandardConsole::begin_graphics() {
  if (graphics_) return;
  if (!terminal().output_is_terminal() || !GraphicsRenderer::can_show(capabilities()) ||
      !window_fits(true)) {
    raise(ErrorCode::kIllegalFunctionCall);
  }
  stream().flush();
  terminal().hold_keys();  // keys typed while the picture is drawn are not echoed
  graphics_ =
      std::make_unique<GraphicsRenderer>(terminal().output(), capabilities(), terminal().charset());
  terminal().set_graphics_taken(graphics_->leave_sequence());
  graphics_->begin();
}

void StandardConsole::show(const GraphicsScreen& screen) {
  if (!graphics_) return;
  if (picture_) {
    *picture_ = screen;
  } else {
    picture_ = std::make_unique<GraphicsScreen>(screen);
  }
  catch_up();
  if (!held_) graphics_->show(*picture_);
}

void StandardConsole::flush() {
  const bool whole = catch_up();
  if (renderer_) {
    if (!held_) renderer_->flush(model());
  } else {
    LineConsole::flush();
  }
  // A picture waiting for a key has no show to come before the key.
  if (whole && graphics_ && picture_) graphics_->show(*picture_);
}

bool StandardConsole::catch_up() {
  if (!terminal().take_request()) return false;
  if (!renderer_ && !graphics_) return false;
  if (!terminal().holds_foreground()) {
    held_ = true;
    return false;
  }
  const bool given_back = terminal().retake_screen();
  if (renderer_) renderer_->forget_terminal_state();
  if (graphics_) {
    if (given_back) {
      graphics_->forget_terminal_state();
    } else {
      graphics_->forget_picture();
    }
  }
  held_ = !window_fits(graphics_ != nullptr);
  if (held_) {
    if (renderer_) renderer_->blank();
    if (graphics_) graphics_->blank();
  }
  return !held_;
}

// A window of unknown size (a pseudo-terminal nobody gave one) is taken as large enough: the
// program cannot know better, and a door's caller may well have room.
bool StandardConsole::window_fits(bool graphics) {
  const std::optional<Terminal::Size> size = terminal().window_size();
  if (!size) return true;
  if (graphics) {
    return size->rows >= GraphicsScreen::kRows && size->columns >= GraphicsScreen::kColumns;
  }
  return size->rows >= Console::kRows && size->columns >= Console::kColumns;
}

const TerminalCapabilities& StandardConsole::capabilities() {
  if (!capabilities_) capabilities_ = terminal().capabilities();
  return *capabilities_;
}

}  // namespace murmlix
