// What one run of murmlix works with: the files, the console and the installed trap.
#pragma once

#include "common/console.h"
#include "common/display.h"
#include "common/env.h"
#include "common/keyboard.h"

namespace murmlix {

// The error traps; exactly one is installed at a time.
enum class Trap { kMain, kSerial };

struct Context {
  Env& env;
  Console& console;
  Display& display;
  Keyboard& keyboard;
  Trap trap = Trap::kMain;
};

}  // namespace murmlix
