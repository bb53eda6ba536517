#include "murmlix/editor/line_editor.h"

#include <string>

#include "murmlix/editor/colour_chooser.h"

namespace murmlix {
namespace {

constexpr char kBackspace = 8;
constexpr char kCtrlK = 11;
constexpr char kEnter = 13;
constexpr char kCtrlN = 14;

constexpr char kCursorBlock = '\xDB';
constexpr int kCursorForeground = 31;  // blinking bright white
constexpr int kLineStartForeground = 15;
constexpr int kMessageRow = 10;
// A finished rumor line shows exactly this many columns, so the next one starts a new row.
constexpr int kDisplayColumns = 80;
// What Ctrl-N blanks from row 4, column 1: the row and the first cells of the next.
constexpr int kBlankedCells = 84;

void use_echo_colour(Console& console, const EditorState& state) {
  console.colour(state.echo_foreground, state.echo_background);
}

void blank_at(Console& console, const EditorState& state, int column) {
  console.locate(state.row, column);
  console.item(" ");
}

void show_message(Console& console, std::string_view text) {
  console.locate(kMessageRow, 1);
  console.item(text);
}

void start_line(Console& console, EditorState& state) {
  state.text_column = state.start_column;
  state.line_text.clear();
  state.line_sequences.clear();
  state.inserted_sequences.clear();
  use_echo_colour(console, state);
  console.locate(state.row, state.start_column + 1);
  console.item(std::string(static_cast<std::size_t>(state.line_limit), ' ') + "]");
}

void draw_cursor(Console& console, const EditorState& state) {
  console.locate(state.row, state.text_column + 1);
  console.colour(kCursorForeground, 0);
  console.put_glyph(kCursorBlock);
  use_echo_colour(console, state);
}

bool ends_with_sequence(const EditorState& state) {
  return !state.inserted_sequences.empty() &&
         state.inserted_sequences.back().end == state.line_text.size();
}

// The sequence goes out whole, so no cut sequence can reach a caller's terminal.
void take_back_sequence(EditorState& state) {
  const InsertedSequence last = state.inserted_sequences.back();
  state.inserted_sequences.pop_back();
  state.line_text.resize(state.line_text.size() - last.length);
  state.line_sequences.resize(state.line_sequences.size() - last.length);
  state.line_limit -= static_cast<int>(last.length);
  state.echo_foreground = last.foreground_before;
}

void backspace(Console& console, EditorState& state) {
  if (ends_with_sequence(state)) return take_back_sequence(state);
  if (state.text_column == state.start_column) return;
  blank_at(console, state, state.text_column + 1);
  state.line_text.pop_back();
  --state.text_column;
  blank_at(console, state, state.text_column + 1);
}

// On a full line the key takes the last visible character's place. Colour sequences after that
// character stay whole and in force, so the key follows them and shows in the current colour.
void overwrite_last_visible(EditorState& state, char byte) {
  std::size_t visible_end = state.line_text.size();
  auto trailing_end = state.inserted_sequences.rbegin();
  while (trailing_end != state.inserted_sequences.rend() && trailing_end->end == visible_end) {
    visible_end -= trailing_end->length;
    ++trailing_end;
  }
  state.line_text.erase(visible_end - 1, 1);
  for (auto moved = state.inserted_sequences.rbegin(); moved != trailing_end; ++moved) {
    --moved->end;
  }
  state.line_text.push_back(byte);
}

void type_character(Console& console, EditorState& state, char byte) {
  if (static_cast<int>(state.line_text.size()) < state.line_limit) {
    state.line_text.push_back(byte);
    ++state.text_column;
  } else {
    overwrite_last_visible(state, byte);
  }
  // As its glyph: a typed Tab or Escape must not move the cursor or reach the terminal.
  console.locate(state.row, state.text_column);
  console.put_glyph(static_cast<unsigned char>(byte));
}

void next_line(Console& console, EditorState& state) {
  if (state.line_number >= kMostRumorLines)
    return show_message(console, "No more lines available!");
  ++state.line_number;
  const int padding = static_cast<int>(state.line_sequences.size()) -
                      static_cast<int>(state.line_text.size()) + kDisplayColumns;
  if (padding > 0) state.line_text.append(static_cast<std::size_t>(padding), ' ');
  if (state.line_number == kMostRumorLines) {
    state.finished_line_2 = state.line_text;
    show_message(console, "Currently on Line #3");
  } else {
    state.finished_line_1 = state.line_text;
    show_message(console, "Currently on Line #2");
  }
  state.line_limit = kRumorLineLimit;
  state.row = kRumorRow;
  state.start_column = kRumorStartColumn;
  console.colour(kLineStartForeground, 0);
  console.locate(kRumorRow, 1);
  console.item(std::string(kBlankedCells, ' '));
  console.locate(kRumorRow, kRumorStartColumn);
  console.item("[");
  start_line(console, state);
}

}  // namespace

void edit_line(Console& console, Keyboard& keyboard, EditorState& state) {
  start_line(console, state);
  for (;;) {
    draw_cursor(console, state);
    const std::string key = keyboard.wait();
    if (key.size() != 1) continue;
    switch (key[0]) {
      case kEnter:
        return blank_at(console, state, state.text_column + 1);
      case kBackspace:
        backspace(console, state);
        break;
      case kCtrlK:
        choose_colour(console, keyboard, state);
        break;
      case kCtrlN:
        next_line(console, state);
        break;
      default:
        type_character(console, state, key[0]);
    }
  }
}

}  // namespace murmlix
