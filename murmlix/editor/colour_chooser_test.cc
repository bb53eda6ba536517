/*
 * Runs the colour dialogue with scripted keys on a console model, then checks the editor state and
 * the cells left behind. The keys are queued before choose_colour runs, and each dialogue takes
 * exactly three of them, whatever the answers are. The keyboard copies row 9 whenever a key is
 * asked for, because each question overwrites the one before and the last is blanked. The legend
 * is drawn and checked on its own.
 */
#include "murmlix/editor/colour_chooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/console_cells.h"
#include "testing/fake_keyboard.h"

namespace murmlix {
namespace {

using namespace std::string_literals;
using test::colour_at;
using test::first_column_not_in;
using test::shown;
using test::ShownColour;

// Notes what row 9 shows, and in which colour, each time a key is asked for.
class QuestionWatchingKeyboard : public test::FakeKeyboard {
 public:
  explicit QuestionWatchingKeyboard(const Console& console) : console_(console) {}
  std::string wait() override {
    // Read before the base class hands out the key, while the question still stands. With its
    // trailing blanks the widest question fills 39 columns, as in 12 + 27 for the brightness one.
    questions.push_back(shown(console_, 9, 1, 39));
    colours.push_back(colour_at(console_, 9, 1));
    return FakeKeyboard::wait();
  }
  std::vector<std::string> questions;
  std::vector<ShownColour> colours;

 private:
  const Console& console_;
};

class ColourChooserTest : public ::testing::Test {
 protected:
  void choose(std::string_view answers) {
    test::queue_keys(keyboard, answers);
    choose_colour(console, keyboard, state);
  }

  // Must stay declared before the keyboard, whose initializer binds a reference to it.
  Console console;
  QuestionWatchingKeyboard keyboard{console};
  EditorState state;
};

struct ChoiceCase {
  std::string answers;  // one dialogue per three keys
  std::string inserted;
  int echo_foreground;
};

TEST_F(ColourChooserTest, AnswersGiveTheSequenceAndTheEchoForeground) {
  // The echo value is the table's colour plus 8 for bright and 16 for blinking: 1yy gives 7 + 8 +
  // 16 = 31. An extended key counts as one answer and is neither a digit nor a yes. A reused
  // colour starts again from the table's value, so 2yy then 9nn drops from 30 to 6.
  const ChoiceCase kCases[] = {
      {"2YN", "\x1b[0;1;33m", 14},
      {"1NN", "\x1b[0;1m", 7},
      {"1yy", "\x1b[0;1;5;1m", 31},
      {"7yy", "\x1b[0;1;5;34m", 25},
      {"5nn", "\x1b[0;31m", 4},
      {"4nn", "\x1b[0;36m", 3},
      {"3ny", "\x1b[0;5;35m", 21},
      {"6\0Hx"s, "\x1b[0;32m", 2},
      {"xyy", "", 7},
      {"\0;NN"s, "", 7},
      {"2yy"
       "qyy",
       "\x1b[0;1;5;33m\x1b[0;1;5;33m", 30},
      {"2yy"
       "9nn",
       "\x1b[0;1;5;33m\x1b[0;33m", 6},
      {"7nn"
       "\0Hyn"s,
       "\x1b[0;34m\x1b[0;1;34m", 9},
  };
  for (const ChoiceCase& c : kCases) {
    SCOPED_TRACE(c.answers);
    // Without a fresh state the remembered colour would leak between cases, and xyy would insert
    // the green of the case before it.
    state = EditorState();
    state.line_text = "ab";
    state.text_column = 5;
    test::queue_keys(keyboard, c.answers);
    while (!keyboard.keys.empty()) choose_colour(console, keyboard, state);
    EXPECT_EQ(state.line_text, "ab" + c.inserted);
    EXPECT_EQ(state.line_sequences, c.inserted);
    EXPECT_EQ(state.line_limit, 75 + static_cast<int>(c.inserted.size()));
    EXPECT_EQ(state.echo_foreground, c.echo_foreground);
    EXPECT_EQ(state.echo_background, 8);
    EXPECT_EQ(state.text_column, 5);
  }
}

TEST_F(ColourChooserTest, QuestionsOnRowNineInTheColourBeforeTheDialogue) {
  state.echo_foreground = 4;
  console.colour(4, 8);
  choose("2yn");
  EXPECT_EQ(keyboard.questions,
            (std::vector<std::string>{"Which Color: " + std::string(26, ' '),
                                      "Bright [Y/N]" + std::string(27, ' '),
                                      "Blinkning [Y/N] " + std::string(23, ' ')}));
  // The dialogue sets no console colour, so all three questions appear in the one set above.
  EXPECT_EQ(keyboard.colours, std::vector<ShownColour>(3, (ShownColour{4, 8})));
  EXPECT_EQ(shown(console, 9), std::string(80, ' '));
  EXPECT_EQ(first_column_not_in(console, ShownColour{4, 8}, 9, 1, 39), 0);
  for (int row : {4, 8, 10}) EXPECT_EQ(shown(console, row), std::string(80, ' '));
}

TEST_F(ColourChooserTest, LegendShowsTheKeysAndEachColourInItsOwn) {
  draw_editor_legend(console);
  const std::vector<std::string> kRows = {"press CTRL-N to add a new line. [maximum of 3 lines]",
                                          "",
                                          "press CTRL-K to choose Kolors.....",
                                          "1 - WHITE",
                                          "2 - YELLOW",
                                          "3 - PURPLE",
                                          "4 - CYAN",
                                          "5 - RED",
                                          "6 - GREEN",
                                          "7 - BLUE"};
  const int kLegendColours[] = {8, 6, 5, 3, 4, 2, 1};
  for (int i = 0; i < 10; ++i) {
    const int row = 11 + i;
    SCOPED_TRACE(row);
    EXPECT_EQ(shown(console, row), kRows[i] + std::string(80 - kRows[i].size(), ' '));
    // Rows 11 to 13 are printed before the first colour change, so they show the console's
    // starting 7 on 0.
    const int foreground = row < 14 ? 7 : kLegendColours[row - 14];
    EXPECT_EQ(first_column_not_in(console, ShownColour{foreground, 0}, row, 1,
                                  static_cast<int>(kRows[i].size())),
              0);
  }
  // The last entry's colour stays in force after the list.
  EXPECT_EQ(console.foreground(), 1);
  EXPECT_EQ(console.background(), 0);
}

}  // namespace
}  // namespace murmlix
