#include "murmlix/credits/credits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "build_config.h"
#include "murmlix/credits/banner.h"

namespace murmlix {
namespace {

constexpr int kTitleAttribute = 10;  // the banner and the prompt
constexpr int kBackground = 0;
// 62, not 63, is the brightest red of the fades.
constexpr int kFadeSteps = 62;
// A fade takes about this long on any machine.
constexpr std::uint64_t kFadeMs = 1000;
// The ramp too is paced: unpaced it is over in a few milliseconds on a terminal of today, and
// nobody would see the line light up from its ends.
constexpr std::uint64_t kRampMs = 700;

// The credit line's attributes 1 to 5, from its ends inwards. Attribute k rises in blue from 0
// over the steps of its window, offset(k) <= s < offset(k) + 62, and is held after it; each
// starts 5 steps after the one outside it, so the line lights up from its ends.
constexpr int kLineAttributes = 5;
constexpr int kWindowStagger = 5;
constexpr int kWindowSteps = 62;
constexpr int kRampSteps = 82;
constexpr int kDarkRed = 15;

constexpr int kLineIndent = 27;
constexpr int kPromptRow = 24;
constexpr int kPromptColumn = 33;
constexpr std::string_view kPrompt = "Press any Key";

struct Piece {
  std::string_view text;
  int attribute;
};

// Symmetric in its colours: attribute 1 at both ends, 5 in the middle.
constexpr Piece kCreditLine[] = {
    {"-=", 1},
    {"[ ", 2},
    {build::kBbsPhoneGroup1, 3},
    {" - ", 4},
    {build::kBbsPhoneGroup2, 5},
    {" - ", 4},
    {build::kBbsPhoneGroup3, 3},
    {" ]", 2},
    {"=-", 1},
};

// The packed palette value of a colour without green, formed in single precision.
Single packed(Single red, Single blue) { return blue * 65536 + red; }

// Ends step k (from 1) of a run of steps total_ms * k / steps after its start, so that the time
// the drawing takes is waited less, not added.
class StepClock {
 public:
  StepClock(Env& env, std::uint64_t total_ms, int steps)
      : env_(env), start_ms_(env.monotonic_ms()), total_ms_(total_ms), steps_(steps) {}

  void end_step(int step) {
    const std::uint64_t due = start_ms_ + total_ms_ * static_cast<std::uint64_t>(step) / steps_;
    const std::uint64_t now = env_.monotonic_ms();
    if (now < due) env_.sleep_ms(static_cast<int>(due - now));
  }

 private:
  Env& env_;
  std::uint64_t start_ms_;
  std::uint64_t total_ms_;
  int steps_;
};

class Credits {
 public:
  Credits(Context& run, GraphicsScreen& screen) : run_(run), screen_(screen) {}

  void show() {
    run_.display.begin_graphics();
    screen_.switch_mode();
    screen_.colour(kTitleAttribute);
    screen_.clear();
    // Whatever is drawn in the title attribute stays invisible until the fade-in.
    screen_.set_palette(kTitleAttribute, packed(0, 0));
    banner();
    fade_in();
    prompt_and_fade_out();
  }

 private:
  void banner() {
    for (const std::string& line : banner_lines()) print_line(screen_, line);
  }

  // A key typed meanwhile is taken by a step's poll and lost, one a step.
  void fade_in() {
    StepClock clock(run_.env, kFadeMs, kFadeSteps);
    for (int red = 1; red <= kFadeSteps; ++red) {
      run_.keyboard.poll();
      screen_.set_palette(kTitleAttribute, packed(red, 0));
      run_.display.show(screen_);
      clock.end_step(red);
    }
  }

  void prompt_and_fade_out() {
    credit_line();
    screen_.locate(kPromptRow, kPromptColumn);
    screen_.colour(kTitleAttribute);
    print_line(screen_, kPrompt);
    run_.display.show(screen_);
    key_wait();
    fade_out();
  }

  void credit_line() {
    set_line_attributes([](int) { return packed(kDarkRed, 0); });
    screen_.colour(kBackground);
    print_line(screen_, "");
    screen_.item(std::string(kLineIndent, ' '));
    for (const Piece& piece : kCreditLine) {
      screen_.colour(piece.attribute);
      screen_.item(piece.text);
    }
    ramp();
  }

  // No poll, so keys typed meanwhile stay queued for the key wait.
  void ramp() {
    StepClock clock(run_.env, kRampMs, kRampSteps);
    for (int step = 1; step <= kRampSteps; ++step) {
      for (int index = 0; index < kLineAttributes; ++index) {
        const int offset = index * kWindowStagger;
        if (step >= offset && step < offset + kWindowSteps) {
          colour_values_[index] = packed(0, static_cast<Single>(step - offset));
        }
      }
      set_line_attributes([&](int index) { return colour_values_[index]; });
      run_.display.show(screen_);
      clock.end_step(step);
    }
  }

  // Any key ends it, an extended one too; which key does not matter.
  void key_wait() { run_.keyboard.wait(); }

  void fade_out() {
    StepClock clock(run_.env, kFadeMs, kFadeSteps);
    for (int level = kFadeSteps; level >= 1; --level) {
      run_.keyboard.poll();
      screen_.set_palette(kTitleAttribute, packed(level, 0));
      set_line_attributes([&](int) { return packed(0, level); });
      run_.display.show(screen_);
      clock.end_step(kFadeSteps + 1 - level);
    }
  }

  // Attributes 1 to 5 in this order, each to value(index from 0).
  template <typename Value>
  void set_line_attributes(Value value) {
    for (int index = 0; index < kLineAttributes; ++index) {
      screen_.set_palette(index + 1, value(index));
    }
  }

  Context& run_;
  GraphicsScreen& screen_;
  // Palette values of the line's attributes as the ramp has brought them; black before their
  // window begins.
  std::array<Single, kLineAttributes> colour_values_{};
};

}  // namespace

void show_credits(Context& run) {
  GraphicsScreen screen;
  show_credits(run, screen);
}

void show_credits(Context& run, GraphicsScreen& screen) { Credits(run, screen).show(); }

}  // namespace murmlix
