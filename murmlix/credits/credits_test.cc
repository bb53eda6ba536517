/*
 * Runs the credits against a fake clock and a recorder that is keyboard, display and palette
 * listener in one, so that polls, palette sets, shows and the wait land in a single ordered log.
 * The tests compare that log with a run spelled out independently, follow where typed keys end up,
 * and measure the pacing from the clock stamped on each event. The text and attributes on the
 * picture are checked on a copy taken at the key wait. The last test covers a display that refuses
 * graphics.
 */
#include "murmlix/credits/credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "common/console.h"
#include "common/graphics_screen.h"
#include "murmlix/credits/banner.h"
#include "testing/fake_display.h"
#include "testing/fake_env.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_run.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

// The clock is read when the event is logged, so a show carries the time before its own cost is
// added.
struct Event {
  std::string what;  // "poll", "poll a", "set 10 1 0 0", "show", "wait x", "graphics"
  std::uint64_t clock_ms;
};

std::string set_event(int attribute, int red, int green, int blue) {
  return "set " + std::to_string(attribute) + " " + std::to_string(red) + " " +
         std::to_string(green) + " " + std::to_string(blue);
}

// Keyboard, display and palette listener of one run, logging what the credits ask of each in
// one sequence. Keys queued before the run are typed ahead; type_after_set queues keys once that
// many palette entries have been set; a wait with nothing queued takes the key a person presses
// at the prompt. A show can cost display time.
class Recorder : public Keyboard, public Display, public PaletteListener {
 public:
  // The recorder has to listen before the credits start, since the numbering of the sets counts
  // the blackout as set 1.
  explicit Recorder(test::FakeEnv& env) : env_(env) { screen.set_listener(this); }

  std::string poll() override {
    std::string key = take();
    log(key.empty() ? "poll" : "poll " + key);
    return key;
  }
  std::string wait() override {
    std::string key = queued.empty() ? key_at_prompt : take();
    log("wait " + key);
    // A copy, because the fade-out goes on to change the palette of the same screen.
    at_wait = screen;
    return key;
  }
  void begin_full_screen() override { log("full screen"); }
  void flush() override { log("flush"); }
  void begin_graphics() override { log("graphics"); }
  void show(const GraphicsScreen& shown) override {
    EXPECT_EQ(&shown, &screen);
    log("show");
    env_.clock_ms += show_cost_ms;
  }
  void on_palette_set(int attribute, PaletteColour colour) override {
    log(set_event(attribute, colour.red, colour.green, colour.blue));
    ++sets;
    // The count already includes this set, so key 1 of the map means "after the first set". The
    // keys join the end of the queue and are there for the next poll or wait.
    if (auto keys = type_after_set.find(sets); keys != type_after_set.end()) {
      queued.insert(queued.end(), keys->second.begin(), keys->second.end());
    }
  }

  std::vector<std::string> log_text() const {
    std::vector<std::string> text;
    for (const Event& event : events) text.push_back(event.what);
    return text;
  }
  // The indexes of the events that start with the text.
  std::vector<std::size_t> find(std::string_view start) const {
    std::vector<std::size_t> found;
    for (std::size_t index = 0; index < events.size(); ++index) {
      // Matching by prefix lets "poll" find polls that took a key as well as empty ones.
      if (events[index].what.starts_with(start)) found.push_back(index);
    }
    return found;
  }

  GraphicsScreen screen;
  std::deque<std::string> queued;
  std::map<int, std::vector<std::string>> type_after_set;
  std::string key_at_prompt = "\r";
  std::uint64_t show_cost_ms = 0;
  std::vector<Event> events;
  std::optional<GraphicsScreen> at_wait;
  int sets = 0;

 private:
  std::string take() {
    if (queued.empty()) return {};
    std::string key = queued.front();
    queued.pop_front();
    return key;
  }
  void log(std::string what) { events.push_back({std::move(what), env_.clock_ms}); }

  test::FakeEnv& env_;
};

// The palette sets of a whole run, numbered from 1: the blackout, the fade-in, the dark red,
// the ramp, the fade-out.
constexpr int kFirstFadeInSet = 2;
// Set 1 is the blackout, 2 to 63 the fade-in and 64 to 68 the dark red, so the ramp begins at 69.
// Its 82 steps of 5 sets end at 478, and the fade-out begins at 479.
constexpr int kFirstRampSet = 2 + 62 + 5;
constexpr int kFirstFadeOutSet = kFirstRampSet + 82 * 5;

class CreditsTest : public ::testing::Test {
 protected:
  void run_credits() {
    Console console;
    // The same recorder stands in for display and keyboard, which keeps the order between their
    // calls visible.
    Context run{env, console, recorder, recorder};
    show_credits(run, recorder.screen);
  }

  // Declared before the recorder, which holds a reference to it from its construction on.
  test::FakeEnv env;
  Recorder recorder{env};
};

// The run as the credits are described, step by step, with the key taken at the wait.
std::vector<std::string> described_run(const std::string& key) {
  std::vector<std::string> run = {"graphics", set_event(10, 0, 0, 0)};
  for (int red = 1; red <= 62; ++red) {
    run.insert(run.end(), {"poll", set_event(10, red, 0, 0), "show"});
  }
  for (int attribute = 1; attribute <= 5; ++attribute)
    run.push_back(set_event(attribute, 15, 0, 0));
  struct Window {
    int offset;
    int end;  // the first step after it
  };
  // The windows are written out as numbers instead of being computed from a stagger, so a wrong
  // constant in the credits shows up here.
  const Window windows[] = {{0, 62}, {5, 67}, {10, 72}, {15, 77}, {20, 82}};
  // Kept across the steps: an attribute whose window has ended holds its last value. Attribute 1
  // gets 61 at step 61 and stays there, while attribute 5 gets 0 at step 20 and 61 only at step
  // 81.
  std::array<int, 5> blue{};
  for (int step = 1; step <= 82; ++step) {
    for (int k = 0; k < 5; ++k) {
      if (step >= windows[k].offset && step < windows[k].end) blue[k] = step - windows[k].offset;
    }
    // All five are set at every step, even those whose value does not change.
    for (int k = 0; k < 5; ++k) run.push_back(set_event(k + 1, 0, 0, blue[k]));
    run.push_back("show");
  }
  // This show is the prompt's own, so it follows directly on the show of the last ramp step.
  run.insert(run.end(), {"show", "wait " + key});
  for (int level = 62; level >= 1; --level) {
    run.insert(run.end(), {"poll", set_event(10, level, 0, 0)});
    for (int attribute = 1; attribute <= 5; ++attribute) {
      run.push_back(set_event(attribute, 0, 0, level));
    }
    run.push_back("show");
  }
  return run;
}

TEST_F(CreditsTest, RunsEveryStepInOrderWithItsValues) {
  run_credits();
  EXPECT_EQ(recorder.log_text(), described_run("\r"));

  EXPECT_EQ(recorder.sets, 1 + 62 + 5 + 82 * 5 + 62 * 6);
  // Sets are numbered from 1 and the found indexes from 0, hence the minus one. Step 1 gives
  // attribute 1 blue 1 and no red.
  EXPECT_EQ(recorder.events[recorder.find("set")[kFirstRampSet - 1]].what, set_event(1, 0, 0, 1))
      << "the dark red vanishes at the first ramp step";
  ASSERT_TRUE(recorder.at_wait.has_value());
  const GraphicsScreen& at_wait = *recorder.at_wait;
  EXPECT_EQ(at_wait.palette(10), (PaletteColour{62, 0, 0}));
  for (int attribute = 1; attribute <= 5; ++attribute) {
    // A window's last step is its offset plus 61, so the ramp stops at 61 and the fade-out then
    // starts from 62.
    EXPECT_EQ(at_wait.palette(attribute), (PaletteColour{0, 0, 61})) << attribute;
    EXPECT_EQ(recorder.screen.palette(attribute), (PaletteColour{0, 0, 1})) << attribute;
  }
  EXPECT_EQ(recorder.screen.palette(10), (PaletteColour{1, 0, 0}));
  EXPECT_EQ(recorder.screen.palette(0), (PaletteColour{0, 0, 0}));
  EXPECT_EQ(recorder.screen.palette(7), kStandardPalette[7]) << "switching loaded the standard";
}

TEST_F(CreditsTest, KeysDuringTheFadesAreTakenOneAStepAndKeysDuringTheRampEndTheWait) {
  struct Case {
    const char* name;
    std::vector<std::string> typed_ahead;
    std::map<int, std::vector<std::string>> type_after_set;
    std::map<int, std::string> taken_by_poll;  // poll number from 1: the key it takes
    std::string key_at_wait;
  };
  // The length is given because the text begins with a zero byte, at which a plain C string would
  // end.
  const std::string f1("\0;", 2);
  // The fade-in uses polls 1 to 62 and the fade-out 63 to 124. A step polls before it sets, so a
  // key typed at a set waits for the next step: set 11 belongs to fade-in step 10, and poll 11
  // takes its "q". Of two keys typed during the ramp the wait takes the first and poll 63 the
  // second.
  const Case cases[] = {
      {"typed before the option", {"a", "b"}, {}, {{1, "a"}, {2, "b"}}, "\r"},
      {"typed during the fade-in", {}, {{kFirstFadeInSet + 9, {"q"}}}, {{11, "q"}}, "\r"},
      {"typed during the ramp", {}, {{kFirstRampSet + 3, {"k"}}}, {}, "k"},
      {"an extended key during the ramp", {}, {{kFirstRampSet + 200, {f1}}}, {}, f1},
      {"two keys during the ramp", {}, {{kFirstRampSet, {"k", "j"}}}, {{63, "j"}}, "k"},
      {"typed during the fade-out",
       {},
       {{kFirstFadeOutSet, {"x", "y", "z"}}},
       {{64, "x"}, {65, "y"}, {66, "z"}},
       "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own recorder, as the set count and the log start from zero.
    test::FakeEnv case_env;
    Recorder keys(case_env);
    keys.queued.assign(c.typed_ahead.begin(), c.typed_ahead.end());
    keys.type_after_set = c.type_after_set;
    Console console;
    Context run{case_env, console, keys, keys};
    show_credits(run, keys.screen);

    const std::vector<std::size_t> polls = keys.find("poll");
    ASSERT_EQ(polls.size(), 124U) << "one poll a fade step, whatever was typed";
    for (std::size_t poll = 1; poll <= polls.size(); ++poll) {
      const auto taken = c.taken_by_poll.find(static_cast<int>(poll));
      EXPECT_EQ(keys.events[polls[poll - 1]].what,
                taken == c.taken_by_poll.end() ? "poll" : "poll " + taken->second)
          << "poll " << poll;
    }
    ASSERT_EQ(keys.find("wait").size(), 1U);
    EXPECT_EQ(keys.events[keys.find("wait")[0]].what, "wait " + c.key_at_wait);
    EXPECT_TRUE(keys.queued.empty());
  }
}

TEST_F(CreditsTest, FadesTakeASecondAndTheRampMostOfOne) {
  // With free shows the pacing is all sleep. At 10 ms a show, a fade step sleeps only for what is
  // left of its 16 or 17 ms, while a ramp step, due about every 8.5 ms, is already late.
  for (std::uint64_t show_cost_ms : {0, 10}) {
    SCOPED_TRACE("a show takes " + std::to_string(show_cost_ms) + " ms");
    test::FakeEnv case_env;
    Recorder paced(case_env);
    paced.show_cost_ms = show_cost_ms;
    Console console;
    Context run{case_env, console, paced, paced};
    show_credits(run, paced.screen);

    const std::vector<std::size_t> sets = paced.find("set");
    const auto clock_at_set = [&](int set) { return paced.events[sets[set - 1]].clock_ms; };
    const std::uint64_t ramp_start = clock_at_set(kFirstRampSet);
    // The dark red sets lie between these two but take no time on the fake clock, so the
    // difference is the fade-in alone.
    EXPECT_EQ(ramp_start - clock_at_set(kFirstFadeInSet), 1000U);
    for (int set = kFirstFadeInSet + 1; set < kFirstFadeInSet + 62; ++set) {
      const std::uint64_t gap = clock_at_set(set) - clock_at_set(set - 1);
      // Step k is due at 1000 * k / 62 in whole milliseconds: step 7 ends at 112 and step 8 at
      // 129, a gap of 17, where step 1 takes 16.
      EXPECT_TRUE(gap >= 16 && gap <= 17) << "fade-in step " << set - 1 << " took " << gap;
    }
    const std::uint64_t wait_clock = paced.events[paced.find("wait")[0]].clock_ms;
    // The ramp is paced to 700 ms, or as long as its 82 shows take; then the prompt's show.
    EXPECT_EQ(wait_clock - ramp_start,
              std::max<std::uint64_t>(700, 82 * show_cost_ms) + show_cost_ms);
    EXPECT_EQ(case_env.clock_ms - wait_clock, 1000U);
  }
}

std::string row_text(const GraphicsScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= GraphicsScreen::kColumns; ++column) {
    text += static_cast<char>(screen.cell(row, column).glyph);
  }
  return text;
}

std::string row_attributes(const GraphicsScreen& screen, int row) {
  std::string attributes;
  for (int column = 1; column <= GraphicsScreen::kColumns; ++column) {
    // Attribute 10 comes out as ':', the character after '9', so one character still stands for
    // one column.
    attributes += static_cast<char>('0' + screen.cell(row, column).attribute);
  }
  return attributes;
}

std::string padded(std::string text, char fill = ' ') {
  // Resizing fills a short text up to the full row, and would cut one longer than the row.
  text.resize(GraphicsScreen::kColumns, fill);
  return text;
}

TEST_F(CreditsTest, TheScreenAtTheKeyWait) {
  run_credits();
  ASSERT_TRUE(recorder.at_wait.has_value());
  const GraphicsScreen& screen = *recorder.at_wait;
  for (int row = 1; row <= 11; ++row) {
    const std::string& line = banner_lines()[row - 1];
    EXPECT_EQ(row_text(screen, row), padded(line)) << row;
    // Behind the end of the banner line the cells have attribute 0.
    EXPECT_EQ(row_attributes(screen, row), padded(std::string(line.size(), ':'), '0')) << row;
  }
  // The empty line printed ahead of the credit line.
  EXPECT_EQ(row_text(screen, 12), padded(""));

  struct Piece {
    std::string text;
    char attribute;
  };
  // The indent is printed in the background colour, hence attribute 0 for its 27 blanks.
  const Piece pieces[] = {{std::string(27, ' '), '0'},
                          {"-=", '1'},
                          {"[ ", '2'},
                          {build::kBbsPhoneGroup1, '3'},
                          {" - ", '4'},
                          {build::kBbsPhoneGroup2, '5'},
                          {" - ", '4'},
                          {build::kBbsPhoneGroup3, '3'},
                          {" ]", '2'},
                          {"=-", '1'}};
  std::string line;
  std::string attributes;
  for (const Piece& piece : pieces) {
    line += piece.text;
    attributes += std::string(piece.text.size(), piece.attribute);
  }
  EXPECT_EQ(row_text(screen, 13), padded(line));
  EXPECT_EQ(row_attributes(screen, 13), padded(attributes, '0'));

  for (int row = 14; row <= 30; ++row) {
    if (row == 24) continue;
    EXPECT_EQ(row_text(screen, row), padded("")) << row;
  }
  // 32 blanks put the prompt's first letter in column 33.
  EXPECT_EQ(row_text(screen, 24), padded(std::string(32, ' ') + "Press any Key"));
  EXPECT_EQ(row_attributes(screen, 24), padded(std::string(32, '0') + std::string(13, ':'), '0'));
  EXPECT_EQ(screen.row(), 25) << "the prompt ends with a line end";
}

TEST(CreditsRefusedTest, WithoutTheGraphicsPictureNothingHappens) {
  test::FakeRun fake;
  // Entering graphics is the first thing the credits do, so the error raised there must leave
  // before the keyboard, the picture or the clock is used.
  fake.display.no_graphics = true;
  fake.keyboard.type("a");
  GraphicsScreen screen;
  // A mark other than the title attribute 10, which the credits would set soon after entering
  // graphics.
  screen.colour(3);
  EXPECT_EQ(test::raised_code([&] { show_credits(fake.context, screen); }),
            ErrorCode::kIllegalFunctionCall);
  EXPECT_EQ(fake.display.shows, 0);
  EXPECT_EQ(fake.keyboard.keys.size(), 1U) << "no key was polled";
  EXPECT_EQ(screen.attribute(), 3) << "the picture was not touched";
  EXPECT_EQ(fake.env.clock_ms, 0U);
}

}  // namespace
}  // namespace murmlix
