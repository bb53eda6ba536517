// Records what a console shows as text: glyph bytes, "\n" for every new row, and a form feed
// for a clear, so tests can compare whole screens of output.
#pragma once

#include <string>

#include "common/console.h"

namespace murmlix::test {

class ConsoleTranscript : public ConsoleListener {
 public:
  explicit ConsoleTranscript(Console& console) { console.set_listener(this); }
  void on_glyph(unsigned char glyph) override { text.push_back(static_cast<char>(glyph)); }
  void on_new_row() override { text.push_back('\n'); }
  void on_clear() override { text.push_back('\f'); }

  std::string text;
};

}  // namespace murmlix::test
