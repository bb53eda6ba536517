#include "murmlix/editor/colour_chooser.h"

#include <string>

#include "common/channel.h"

namespace murmlix {
namespace {

constexpr int kQuestionRow = 9;
constexpr int kLegendRow = 11;
constexpr int kBrightStep = 8;
constexpr int kBlinkStep = 16;

// The sequences begin by resetting every attribute, so colours never pile up on a terminal.
constexpr std::string_view kSequenceHead = "\x1b[0;";
constexpr std::string_view kBrightPart = "1;";
constexpr std::string_view kBlinkPart = "5;";

std::string ask(Console& console, Keyboard& keyboard, std::string_view question) {
  console.locate(kQuestionRow, 1);
  print_line(console, question);
  return keyboard.wait();
}

bool is_yes(const std::string& key) { return key == "Y" || key == "y"; }

const ColourChoice* choice_for(const std::string& key) {
  if (key.size() != 1 || key[0] < '1' || key[0] > '7') return nullptr;
  return &kColourChoices[static_cast<std::size_t>(key[0] - '1')];
}

void insert_sequence(EditorState& state, const std::string& sequence, int foreground) {
  state.inserted_sequences.push_back(
      {state.line_text.size() + sequence.size(), sequence.size(), state.echo_foreground});
  state.line_text += sequence;
  state.line_sequences += sequence;
  state.line_limit += static_cast<int>(sequence.size());
  state.echo_foreground = foreground;
}

}  // namespace

void choose_colour(Console& console, Keyboard& keyboard, EditorState& state) {
  std::string sequence(kSequenceHead);
  if (const ColourChoice* choice = choice_for(ask(console, keyboard, "Which Color: "))) {
    state.colour_piece = choice->piece;
    state.colour_base_foreground = choice->echo_foreground;
  }
  // Added to the table's value, never to a bright or blinking one: the echo stays within 0-31.
  int foreground = state.colour_base_foreground;
  if (is_yes(ask(console, keyboard, "Bright [Y/N]" + std::string(27, ' ')))) {
    sequence += kBrightPart;
    foreground += kBrightStep;
  }
  if (is_yes(ask(console, keyboard, "Blinkning [Y/N] "))) {
    sequence += kBlinkPart;
    foreground += kBlinkStep;
  }
  // Without any valid colour answer yet there is no piece to end the sequence with.
  if (!state.colour_piece.empty())
    insert_sequence(state, sequence + state.colour_piece, foreground);
  console.locate(kQuestionRow, 1);
  print_line(console, std::string(26, ' '));
}

void draw_editor_legend(Console& console) {
  console.locate(kLegendRow, 1);
  print_line(console, "press CTRL-N to add a new line. [maximum of 3 lines]");
  console.end_line();
  print_line(console, "press CTRL-K to choose Kolors.....");
  for (const ColourChoice& choice : kColourChoices) {
    console.colour(choice.legend_foreground, 0);
    print_line(console, choice.legend);
  }
}

}  // namespace murmlix
