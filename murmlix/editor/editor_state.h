// What the rumor editor's parts share while a rumor is composed: the field being edited, the
// lines finished so far and the colours chosen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace murmlix {

inline constexpr int kRumorLineLimit = 75;
inline constexpr int kRumorRow = 4;
inline constexpr int kRumorStartColumn = 3;
inline constexpr int kMostRumorLines = 3;

// A colour sequence of the current line, remembered so that Backspace can take it back out
// whole and restore the echo colour it replaced.
struct InsertedSequence {
  std::size_t end;  // offset in the line text just past the sequence
  std::size_t length;
  int foreground_before;
};

struct EditorState {
  // The field: its row, the column just left of its first cell, and the bytes it may hold.
  int row = kRumorRow;
  int start_column = kRumorStartColumn;
  int line_limit = kRumorLineLimit;
  // Column of the last visible character; the cursor block stands one to the right.
  int text_column = kRumorStartColumn;
  std::string line_text;
  // Every colour sequence inserted into the current line, joined in order.
  std::string line_sequences;
  std::vector<InsertedSequence> inserted_sequences;

  int line_number = 1;
  std::string finished_line_1;
  std::string finished_line_2;

  // The colour typed characters and the field are drawn in; background 8 paints black.
  int echo_foreground = 7;
  int echo_background = 8;

  // Ends every stored rumor, so the caller's terminal returns to its own colours.
  std::string reset_sequence = "\x1b[0m";

  // The last valid colour answer, reused when "Which Color: " gets anything else.
  std::string colour_piece;
  int colour_base_foreground = 7;
};

}  // namespace murmlix
