/*
 * Checks how a command tail becomes an option word, and what running a word does to the console
 * and the files. The dispatch tests run on a FakeRun through run_trapped, so a failure appears as
 * a handler's line in the transcript. Several of them walk the option table and hold each row to
 * its own fields, so a new row is tested without a new case here, and a row that misstates its
 * option fails.
 */
#include "murmlix/dispatcher.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "murmlix/options.h"
#include "murmlix/options_test_support.h"
#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/fake_env.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_run.h"

namespace murmlix {
namespace {

// Takes the arguments by value, to put the program name in front of its own copy. No null pointer
// follows the last one, so option_word has to go by argc.
std::string word_of(std::vector<const char*> args) {
  args.insert(args.begin(), "murmlix");
  return option_word(static_cast<int>(args.size()), args.data());
}

TEST(OptionWordTest, TailIsNormalisedAsTheCommandLineIs) {
  struct Case {
    std::vector<const char*> args;
    std::string word;
  };
  // Only leading blanks go: "R " keeps its trailing one and a tab is no blank, so neither word
  // selects R.
  const Case cases[] = {
      {{}, ""},
      {{"r"}, "R"},
      {{"c1"}, "C1"},
      {{"   R"}, "R"},
      {{"R "}, "R "},
      {{"R", "L"}, "R L"},
      {{"\tR"}, "\tR"},
      {{"   "}, ""},
      {{"", ""}, ""},  // the tail is one blank
      {{"a\xe4z"}, "A\xe4Z"},
      {{"R\rjunk"}, "R"},
      {{"l\r"}, "L"},
  };
  for (const Case& c : cases) EXPECT_EQ(word_of(c.args), c.word) << c.word;
}

// What is left of a run once its FakeRun is gone.
struct Outcome {
  std::string console;
  test::FakeEnv env;
};

// The env is a copy, so a caller can start several runs from the same files.
Outcome run_word(std::string_view word, test::FakeEnv env = {}) {
  test::FakeRun fake;
  fake.env = std::move(env);
  Context& run = fake.context;
  run_trapped(run, [&] { dispatch(run, word); });
  return {fake.transcript.text, std::move(fake.env)};
}

TEST(DispatchTest, WordsThatMatchNothingPrintOnlyTheClosingBanner) {
  // dispatch compares the word as given: "r" selects nothing here, since the upper-casing is done
  // in option_word.
  const std::string unknown = test::unknown_option_word();
  for (std::string_view word : std::initializer_list<std::string_view>{"R ", "RL", "R L", "C", "C2",
                                                                       "\tR", unknown, "II", "r"}) {
    Outcome outcome = run_word(word);
    EXPECT_EQ(outcome.console, closing_banner() + "\n") << word;
    EXPECT_TRUE(outcome.env.files.empty()) << word;
  }
}

TEST(DispatchTest, ROutputsARumorThenTheBanner) {
  Outcome outcome = run_word("R");
  EXPECT_EQ(outcome.console, closing_banner() + "\n");
  ASSERT_NE(outcome.env.find("murmlix.ans"), nullptr);
  // With no data file the output is still written, as a bare line end.
  EXPECT_EQ(*outcome.env.find("murmlix.ans"), "\r\n");
}

TEST(DispatchTest, LListsThenPrintsTheBanner) {
  Outcome outcome = run_word("L");
  EXPECT_EQ(outcome.console, closing_banner() + "\n");
  EXPECT_NE(outcome.env.find("murmlixs.ans"), nullptr);
}

TEST(DispatchTest, OnlyTheOptionsThatComeBackPrintTheBanner) {
  test::FakeEnv with_data;
  // N needs the file to exist, even empty; without it the run ends in the main handler.
  with_data.files["MURMLIX.DAT"] = "";
  Outcome reset = run_word("N", with_data);
  EXPECT_EQ(reset.console, "Creating murmlix.dat and adding 6 default rumors...\n");

  // The empty word, a run without arguments, shows no banner, unlike a word that matches nothing.
  EXPECT_EQ(run_word("").console.find(closing_banner()), std::string::npos);
  for (const Option& option : options()) {
    const std::string console = run_word(option.word, with_data).console;
    EXPECT_EQ(console.ends_with(closing_banner() + "\n"), option.comes_back) << option.word;
    // The check above would miss a banner printed before other output; this one finds it anywhere.
    EXPECT_EQ(console.find(closing_banner()) != std::string::npos, option.comes_back)
        << option.word;
  }
  // Without COM1: "E" fails under the main handler, "C1" under its own.
  EXPECT_EQ(run_word("E").console, std::string(kMainHandlerLine) + "\n");
  EXPECT_EQ(run_word("C1").console, "DEVICE TIMEOUT\nyou are not on-line...\n");
}

// What the table says an option writes is all it writes: the end-to-end tests of faults and
// refusals pick their operations by it.
TEST(DispatchTest, EachOptionWritesOnlyTheBoardFilesItsRowNames) {
  // The first part fills 2 + 1 + 509 = 512 bytes, and the text "r1" follows behind its own
  // two-byte length. The explicit lengths of 2 keep the NULs, at which a plain literal would end.
  const std::string one_rumor =
      std::string("\x01\x00", 2) + "1" + std::string(509, '\0') + std::string("\x02\x00", 2) + "r1";
  for (const Option& option : options()) {
    SCOPED_TRACE(std::string(option.word) + ", " + std::string(option.does));
    test::FakeRun fake;
    for (const BoardFile& file : kBoardFiles) fake.env.files[ascii_upper(file.name)] = "old";
    // Set after the loop, so that no "old" can overwrite it.
    fake.env.files[ascii_upper(kDataFileName)] = one_rumor;
    const auto before = fake.env.files;
    test::queue_keys(fake.keyboard, "typed\rs");  // the editor saves
    run_trapped(fake.context, [&] { dispatch(fake.context, option.word); });
    unsigned changed = kNoBoardFile;
    for (const BoardFile& file : kBoardFiles) {
      const std::string* now = fake.env.find(file.name);
      // A file that has vanished counts as changed too.
      if (now == nullptr || *now != before.at(ascii_upper(file.name))) changed |= file.file;
    }
    // One-way: with writes 11 in binary, changed 01 passes; with writes 01, changed 10 leaves a
    // bit over and fails.
    EXPECT_EQ(changed & ~option.writes, 0u);
    // Catches a file created under a name the loop above does not look at.
    EXPECT_EQ(fake.env.files.size(), before.size());
  }
}

// What the table says an option reads is what it opens: the end-to-end tests of the data file
// pick their operations by it.
TEST(DispatchTest, EachOptionOpensOnlyTheBoardFilesItsRowSaysItReads) {
  for (const Option& option : options()) {
    SCOPED_TRACE(std::string(option.word) + ", " + std::string(option.does));
    test::FakeRun fake;
    // A caller on COM1 (its modem lines on) who has typed an item: C1 and E run to their end.
    fake.env.com1.emplace();
    for (char byte : std::string_view("item\r")) {
      // One event for each of the five characters, the carriage return included.
      fake.env.com1->arriving.push_back({Received::Kind::kByte, static_cast<unsigned char>(byte)});
    }
    test::queue_keys(fake.keyboard, "typed\rs");
    run_trapped(fake.context, [&] { dispatch(fake.context, option.word); });
    unsigned opened = kNoBoardFile;
    for (const std::string& name : fake.env.opened) {
      for (const BoardFile& file : kBoardFiles) {
        // Upper-cased on both sides, so the case in which a name was opened does not matter.
        if (ascii_upper(name) == ascii_upper(file.name)) opened |= file.file;
      }
    }
    // Equality, so a row that claims a read its option does not make fails as well.
    EXPECT_EQ(opened, option.reads);
  }
}

TEST(DispatchTest, OnlyTheSysopsRunsLookForLeftoversOfTheOutputs) {
  const std::vector<std::string> both = {"murmlix.ans", "murmlixs.ans"};
  // N has no data file here and fails, yet both names are swept: the sweep comes before the
  // failure.
  for (std::string_view word : {"N", "A"}) EXPECT_EQ(run_word(word).env.swept, both) << word;
  for (std::string_view word : {"R", "L", "C1", "I", "K", "E", ""}) {
    EXPECT_TRUE(run_word(word).env.swept.empty()) << word;
  }
}

TEST(DispatchTest, AFailureShowsOnlyTheMainHandlerLine) {
  test::FakeEnv broken;
  // Two bytes only, far short of the 512 that come before the text in one_rumor above.
  broken.files["MURMLIX.DAT"] = std::string("\xFF\xFF", 2);
  EXPECT_EQ(run_word("R", broken).console, std::string(kMainHandlerLine) + "\n");
  EXPECT_EQ(run_word("L", broken).console, std::string(kMainHandlerLine) + "\n");

  Outcome no_file = run_word("N");
  EXPECT_EQ(no_file.console, std::string(kMainHandlerLine) + "\n");
  // The failed N must not leave a new data file behind.
  EXPECT_TRUE(no_file.env.files.empty());
}

}  // namespace
}  // namespace murmlix
