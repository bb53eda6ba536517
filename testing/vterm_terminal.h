// A real terminal emulator (Debian's libvterm, with xterm's alternate screen) fed with what a
// program or a renderer wrote, so tests read the screen as a person would. Rows and columns are
// counted from 1.
#pragma once

#include <vterm.h>

#include <string_view>
#include <utility>

namespace murmlix::test {

// Bytes go in through feed; cells and cursor are then read from libvterm on request, while
// visibility, alternate screen and scrolled lines are remembered from its callbacks.
class VtermTerminal {
 public:
  VtermTerminal(int rows, int columns, bool utf8 = true)
      : rows_(rows), columns_(columns), terminal_(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(terminal_);
    // Without this libvterm ignores a program's switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    // Passes this as the callbacks' user pointer, so the object must stay at its address; hence no
    // copying.
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen as well, which belongs to the terminal.
  ~VtermTerminal() { vterm_free(terminal_); }
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell;
    // Converts to libvterm's count from 0: row 1, column 1 is {0, 0}. Positions are not checked
    // here, so callers stay within rows() and columns().
    vterm_screen_get_cell(screen_, {row - 1, column - 1}, &cell);
    return cell;
  }
  // 0 for a cell that was erased and never written.
  char32_t character(int row, int column) const { return cell(row, column).chars[0]; }
  std::pair<int, int> cursor() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return {position.row + 1, position.col + 1};
  }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  int lines_scrolled_off() const { return lines_scrolled_off_; }

 private:
  // Keeps the two properties the tests ask about and ignores the others. Returning 1 tells
  // libvterm the change was handled.
  static int on_set_property(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
    if (property == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean;
    return 1;
  }
  // Called for each line pushed off the top into scrollback; the line's content is dropped and
  // only the count kept.
  static int on_scroll_off(int, const VTermScreenCell*, void* user) {
    ++static_cast<VtermTerminal*>(user)->lines_scrolled_off_;
    return 1;
  }
  // Static because libvterm keeps the pointer to this table rather than a copy.
  static constexpr VTermScreenCallbacks kCallbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &on_set_property,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = &on_scroll_off,
      .sb_popline = nullptr,
  };

  int rows_;
  int columns_;
  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  int lines_scrolled_off_ = 0;
};

}  // namespace murmlix::test
