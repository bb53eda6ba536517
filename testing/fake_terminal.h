// An in-memory Terminal for unit tests: what is written is kept, the window size and the
// capabilities are set by the test, and the keyboard follows a script of keys and of the
// requests job control makes (a resume, a window change, a stop and resume).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/keyboard.h"
#include "common/terminal.h"
#include "testing/string_sink.h"

namespace murmlix::test {

class FakeTerminal : public Terminal {
 public:
  // Something that happens while the program waits for a key: a key, or a terminal request made
  // after `change` has changed the terminal (a new size, another foreground group).
  struct Event {
    std::string key;
    std::function<void(FakeTerminal&)> change;
  };

  ByteSink& output() override { return screen; }
  bool output_is_terminal() override { return is_terminal; }
  bool attended() override { return is_terminal && input_is_terminal; }
  std::optional<Size> window_size() override { return size; }
  TerminalCapabilities capabilities() override {
    ++capability_reads;
    return terminal_capabilities;
  }
  Charset charset() override {
    ++charset_reads;
    return glyph_charset;
  }

  void hold_keys() override { keys_held = true; }
  std::string poll_key() override {
    hold_keys();
    shown_at_key_reads.push_back(screen.peek());
    if (!typed_ahead.empty()) return take(typed_ahead);
    if (events.empty()) return {};
    return next_event();
  }
  std::string wait_key_or_request() override {
    hold_keys();
    shown_at_key_reads.push_back(screen.peek());
    if (request_pending) {
      // A console that never takes the request would wait here for ever.
      if (++waits_while_pending > 100) throw std::logic_error("terminal request never taken");
      return {};
    }
    waits_while_pending = 0;
    if (!typed_ahead.empty()) return take(typed_ahead);
    if (events.empty()) throw InputEnded();
    return next_event();
  }
  void discard_typed_keys(std::chrono::milliseconds settle) override {
    discarded_after = settle;
    shown_at_discard = screen.peek();
    typed_ahead.clear();
  }

  bool take_request() override { return std::exchange(request_pending, false); }
  bool holds_foreground() override { return foreground; }
  void set_text_screen_taken(std::string_view leave_sequence) override {
    text_leave = leave_sequence;
  }
  void set_graphics_taken(std::string_view leave_sequence) override {
    graphics_leave = leave_sequence;
  }
  // As the signal handling does: the leave sequences written, once.
  void give_screen_back() override {
    if (given_back) return;
    given_back = true;
    screen.write(text_leave + graphics_leave);
  }
  bool retake_screen() override { return std::exchange(given_back, false); }

  // Script helpers.
  void type(std::string key) { events.push_back({std::move(key), {}}); }
  void request(std::function<void(FakeTerminal&)> change = [](FakeTerminal&) {}) {
    events.push_back({{}, std::move(change)});
  }
  // A stop that gives the screen back, then a resume.
  void stop_and_resume() {
    request([](FakeTerminal& terminal) { terminal.give_screen_back(); });
  }
  // A request that comes now, between two key reads (a window change just before the end).
  void request_now() { request_pending = true; }

  StringSink screen;
  bool is_terminal = true;
  bool input_is_terminal = true;
  std::optional<Size> size = Size{25, 80};
  TerminalCapabilities terminal_capabilities = ansi_bbs_capabilities();
  Charset glyph_charset = Charset::kUtf8;
  bool foreground = true;

  // Keys already typed when the program starts reading: discard_typed_keys drops them.
  std::deque<std::string> typed_ahead;
  std::deque<Event> events;

  int capability_reads = 0;
  int charset_reads = 0;
  bool keys_held = false;
  // What had been written when each key was read (poll or wait).
  std::vector<std::string> shown_at_key_reads;
  std::optional<std::chrono::milliseconds> discarded_after;
  std::string shown_at_discard;
  std::string text_leave;
  std::string graphics_leave;
  bool given_back = false;

 private:
  static std::string take(std::deque<std::string>& keys) {
    std::string key = std::move(keys.front());
    keys.pop_front();
    return key;
  }
  std::string next_event() {
    Event event = std::move(events.front());
    events.pop_front();
    if (event.change) {
      event.change(*this);
      request_pending = true;
    }
    return event.key;
  }

  bool request_pending = false;
  int waits_while_pending = 0;
};

}  // namespace murmlix::test
