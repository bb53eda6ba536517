#include "murmlix/editor/add_replace.h"

#include <string>

#include "common/ascii.h"
#include "common/error.h"
#include "common/number.h"
#include "murmlix/editor/colour_chooser.h"
#include "murmlix/editor/editor_state.h"
#include "murmlix/editor/line_editor.h"
#include "store/data_file.h"

namespace murmlix {
namespace {

constexpr int kQuestionRow = 7;
constexpr int kResultRow = 8;
constexpr int kNumberStartColumn = 38;
constexpr int kNumberLimit = 3;
constexpr int kQuestionForeground = 7;
constexpr int kQuestionBackground = 8;

std::string composed_rumor(const EditorState& state) {
  switch (state.line_number) {
    case 3:
      return state.finished_line_1 + state.finished_line_2 + state.line_text;
    case 2:
      return state.finished_line_1 + state.line_text;
    default:
      return state.line_text;
  }
}

char upper_case(const std::string& key) {
  if (key.size() != 1) return 0;
  return ascii_upper(key[0]);
}

void show_result(Console& console, std::string_view message) {
  console.locate(kResultRow, 1);
  console.item(message);
}

void draw_editing_screen(Console& console, Single count) {
  console.clear();
  console.item("Total Rumors: ");
  console.item(print_form(count));
  console.end_line();
  draw_editor_legend(console);
  console.locate(3, 1);
  print_line(console, "Enter Rumor Data [Maximum length perline: 75]: ");
  console.colour(15, 0);
  console.locate(kRumorRow, kRumorStartColumn);
  console.item("[");
}

// What a save from a count does: the count it raises it to, and the record its rumor goes into
// (the data file rounds it, halves to even).
struct Save {
  Single count;
  Single record;
};

Save save_from(Single count) {
  const Single raised = count + 1;
  return {raised, raised + 1};
}

void save_rumor(Console& console, DataFile& data, Single count, const std::string& rumor) {
  const Save save = save_from(count);
  const std::string count_text = text_form(save.count);
  // Refused before anything is written where a rumor would be lost: in the count record (the
  // count goes over it), in the record of a rumor within the count (past 2^24 the raised count
  // rounds back onto the last one), or where the next save, from the count as its text reads
  // back, writes again; 10,000,000, whose successor's 7 digits read back as itself, is one of
  // these.
  const double record = round_half_even(save.record);
  if (record <= 1 || record - 1 <= count ||
      round_half_even(save_from(to_number(count_text)).record) == record) {
    raise(ErrorCode::kBadRecordNumber);
  }
  // A rumor that cannot be stored (too long, no room) must not count: the record goes first.
  data.write(save.record, rumor);
  data.write(1, count_text);
  data.flush_to_disk();  // the sysop is told it is saved: it must be
  show_result(console, "Rumor SAVED...");
}

void replace_rumor(Context& run, EditorState& state, DataFile& data, Single count,
                   const std::string& rumor) {
  run.console.locate(kQuestionRow, 1);
  print_line(run.console, "What rumor to replace [enter the #]:" + std::string(17, ' '));
  state.row = kQuestionRow;
  state.start_column = kNumberStartColumn;
  state.line_limit = kNumberLimit;
  edit_line(run.console, run.keyboard, state);
  const Single number = to_number(state.line_text);
  if (number < 1 || number > count) return show_result(run.console, "Invalid Rumor");
  data.write(number + 1, rumor);
  data.flush_to_disk();
  show_result(run.console, "Rumor Replaced...");
}

}  // namespace

void add_or_replace_rumor(Context& run) {
  EditorState state;
  // Held with read and write access, no sharing asked, while the sysop types: the readers of
  // other nodes are refused meanwhile.
  DataFile data(run.env, FileMode::kReadWriteCompat);
  const Single count = read_count(data);

  run.display.begin_full_screen();
  draw_editing_screen(run.console, count);
  edit_line(run.console, run.keyboard, state);

  std::string rumor = composed_rumor(state);
  if (rumor.empty()) return;
  rumor += state.reset_sequence;

  run.console.colour(kQuestionForeground, kQuestionBackground);
  run.console.locate(kQuestionRow, 1);
  print_line(run.console, "Save rumor, Abort, Replace exsisting rumor [S/A/R]");
  const char answer = upper_case(run.keyboard.wait());
  if (answer != 'S' && answer != 'R') return show_result(run.console, "Rumor not SAVED...");

  // Writers' sharing for the record writes, so nobody reads a half-written record. Changed in
  // place: a close and a new open would let a logon's reader in between, and the new open's
  // refusal would lose the rumor just typed.
  data.become_writer();
  if (answer == 'S') return save_rumor(run.console, data, count, rumor);
  replace_rumor(run, state, data, count, rumor);
}

}  // namespace murmlix
