// A display for unit tests: counts what the feature asked of it, and can refuse the full
// screen or the graphics picture as a terminal that is too small does.
#pragma once

#include "common/display.h"
#include "common/error.h"

namespace murmlix::test {

class FakeDisplay : public Display {
 public:
  void begin_full_screen() override {
    if (too_small) raise(ErrorCode::kIllegalFunctionCall);
    ++full_screens;
  }
  void flush() override { ++flushes; }
  void begin_graphics() override {
    if (no_graphics) raise(ErrorCode::kIllegalFunctionCall);
  }
  void show(const GraphicsScreen&) override { ++shows; }

  bool too_small = false;
  int full_screens = 0;
  int flushes = 0;
  bool no_graphics = false;
  int shows = 0;
};

}  // namespace murmlix::test
