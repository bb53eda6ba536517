// A run of murmlix on the fakes: files, a console whose output is kept as text, a display and a
// keyboard. A test that needs a piece of its own (a display that records, keys that check)
// builds its Context from that piece and the rest of these.
#pragma once

#include "common/console.h"
#include "murmlix/context.h"
#include "testing/console_transcript.h"
#include "testing/fake_display.h"
#include "testing/fake_env.h"
#include "testing/fake_keyboard.h"

namespace murmlix::test {

struct FakeRun {
  FakeEnv env;
  Console console;
  ConsoleTranscript transcript{console};
  FakeDisplay display;
  FakeKeyboard keyboard;
  Context context{env, console, display, keyboard};
};

}  // namespace murmlix::test
