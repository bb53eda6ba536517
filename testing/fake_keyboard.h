// A scripted keyboard for unit tests: the keys queued, in order; once they are used up, poll
// finds nothing and wait ends the input, as a script piped to standard input would.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/keyboard.h"

namespace murmlix::test {

class FakeKeyboard : public Keyboard {
 public:
  FakeKeyboard() = default;
  // Keys as the poll gives them: "a", "\r", std::string("\0H", 2) for Up.
  FakeKeyboard(std::initializer_list<std::string> keys) : keys(keys) {}

  // Each byte of text as a key of its own.
  void type(std::string_view text) {
    for (char byte : text) keys.emplace_back(1, byte);
  }

  std::string poll() override { return keys.empty() ? std::string() : next(); }
  std::string wait() override {
    if (keys.empty()) throw InputEnded();
    return next();
  }

  std::deque<std::string> keys;

 private:
  std::string next() {
    std::string key = std::move(keys.front());
    keys.pop_front();
    return key;
  }
};

// Each byte is a key, except that 00h and the byte after it are one extended key, as the poll
// gives them ("\0H" is Up).
inline void queue_keys(FakeKeyboard& keyboard, std::string_view script) {
  for (std::size_t i = 0; i < script.size(); ++i) {
    const std::size_t length = script[i] == '\0' ? 2 : 1;
    keyboard.keys.emplace_back(script.substr(i, length));
    i += length - 1;
  }
}

}  // namespace murmlix::test
