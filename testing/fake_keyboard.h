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

}  // namespace murmlix::test
