#include "terminal/line_console.h"

namespace murmlix {

LineConsole::LineConsole(Terminal& terminal) : terminal_(terminal), stream_(terminal) {
  console_.set_listener(&stream_);
}

LineConsole::~LineConsole() { stream_.flush(); }

// A resume or a window change has nothing of ours to repaint, but the keys must be raw again.
void LineConsole::flush() {
  terminal_.take_request();
  stream_.flush();
}

std::string LineConsole::FlushingKeyboard::poll() {
  owner_.flush();
  return owner_.terminal_.poll_key();
}

// A terminal request wakes the wait: the screen is shown again before it waits again.
std::string LineConsole::FlushingKeyboard::wait() {
  owner_.terminal_.hold_keys();  // no key typed while the screen is drawn is echoed
  for (;;) {
    owner_.flush();
    std::string key = owner_.terminal_.wait_key_or_request();
    if (!key.empty()) return key;
  }
}

}  // namespace murmlix
