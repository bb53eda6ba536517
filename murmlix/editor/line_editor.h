// The rumor editor's keyboard loop: one field on one row, edited until Enter. Backspace deletes,
// Ctrl-N finishes the rumor line and starts the next (three at most), Ctrl-K opens the colour
// chooser; every other one-byte key is a typed character, extended keys are ignored.
#pragma once

#include "common/console.h"
#include "common/keyboard.h"
#include "murmlix/editor/editor_state.h"

namespace murmlix {

// Takes the row, start column and line limit from the state and leaves there the last line's
// text (not padded), the line number, the finished lines and the echo colour.
void edit_line(Console& console, Keyboard& keyboard, EditorState& state);

}  // namespace murmlix
