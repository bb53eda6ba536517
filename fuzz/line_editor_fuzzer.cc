// The rumor editor driven by arbitrary key streams. The first input byte picks the run:
// - the line editor alone, on the rumor field or the number field, checked before every key:
//   the text within its limit, every colour sequence in it whole, the field on the screen
//   showing the text, the echo colour and every console position in range;
// - the whole add/replace flow on a data file of a few rumors: nothing is written while the
//   sysop types, and afterwards the file holds the old records plus either a raised count and
//   the new rumor, or one replaced rumor, never a record above 510 bytes or a cut sequence.
// The other bytes are the keys (00h and the byte after it one extended key). ESC bytes are left
// out: a typed Escape enters the text as a glyph, and the checks read every ESC in the text as
// the start of an inserted colour sequence.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "murmlix/context.h"
#include "murmlix/editor/add_replace.h"
#include "murmlix/editor/editor_state.h"
#include "murmlix/editor/line_editor.h"
#include "store/data_file.h"
#include "testing/console_cells.h"
#include "testing/fake_display.h"
#include "testing/fake_env.h"
#include "testing/fake_keyboard.h"

namespace murmlix {
namespace {

constexpr int kNumberRow = 7;
constexpr int kNumberStartColumn = 38;
constexpr int kNumberLimit = 3;
constexpr unsigned char kCursorBlock = 0xDB;
constexpr int kFinishedLineColumns = 80;
const std::string kResetSequence = "\x1b[0m";

// The colour sequences of a text, joined in order, and its visible characters.
struct ParsedText {
  std::string sequences;
  std::string visible;
};

// Every ESC must open a whole sequence: "[", digits and ";" only, then "m".
ParsedText parse_text(std::string_view text) {
  ParsedText parsed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x1b') {
      parsed.visible.push_back(text[i]);
      continue;
    }
    FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '[');
    std::size_t end = i + 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
      ++end;
    }
    FUZZ_CHECK(end < text.size() && text[end] == 'm');
    parsed.sequences += text.substr(i, end + 1 - i);
    i = end;
  }
  return parsed;
}

void check_console(const Console& console) {
  FUZZ_CHECK(console.row() >= 1 && console.row() <= Console::kRows);
  FUZZ_CHECK(console.column() >= 1 && console.column() <= Console::kColumns + 1);
  FUZZ_CHECK(console.foreground() >= 0 && console.foreground() <= 31);
  FUZZ_CHECK(console.background() >= 0 && console.background() <= 15);
}

void check_cells(const Console& console) {
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      FUZZ_CHECK(console.cell(row, column).foreground <= 31);
      FUZZ_CHECK(console.cell(row, column).background <= 15);
    }
  }
}

void check_finished_line(const std::string& line) {
  FUZZ_CHECK(parse_text(line).visible.size() == kFinishedLineColumns);
}

// While the editor waits for a key the cursor block stands after the text; Enter blanks it.
// The block of a full line covers the "]", which a Backspace then leaves blank.
void check_state(const Console& console, const EditorState& state, bool waiting,
                 bool bracket_covered) {
  const bool number_field = state.start_column == kNumberStartColumn;
  FUZZ_CHECK(number_field || state.start_column == kRumorStartColumn);
  FUZZ_CHECK(state.row == (number_field ? kNumberRow : kRumorRow));
  const int base_limit = number_field ? kNumberLimit : kRumorLineLimit;

  const ParsedText parsed = parse_text(state.line_text);
  FUZZ_CHECK(parsed.sequences == state.line_sequences);
  FUZZ_CHECK(static_cast<int>(state.line_text.size()) <= state.line_limit);
  FUZZ_CHECK(state.line_limit == base_limit + static_cast<int>(state.line_sequences.size()));
  const int visible = static_cast<int>(parsed.visible.size());
  FUZZ_CHECK(visible <= base_limit);
  FUZZ_CHECK(state.text_column == state.start_column + visible);

  FUZZ_CHECK(state.echo_foreground >= 0 && state.echo_foreground <= 31);
  FUZZ_CHECK(state.echo_background >= 0 && state.echo_background <= 15);
  FUZZ_CHECK(state.line_number >= 1 && state.line_number <= kMostRumorLines);
  if (state.line_number >= 2) check_finished_line(state.finished_line_1);
  if (state.line_number >= 3) check_finished_line(state.finished_line_2);

  // The field shows the visible text, the cursor block after it, blanks and the closing "]".
  const int first = state.start_column + 1;
  FUZZ_CHECK(test::shown(console, state.row, first, state.text_column) == parsed.visible);
  if (waiting) FUZZ_CHECK(console.cell(state.row, state.text_column + 1).glyph == kCursorBlock);
  if (visible < base_limit) {
    FUZZ_CHECK(test::shown(console, state.row, state.text_column + 2, first + base_limit - 1) ==
               std::string(static_cast<std::size_t>(base_limit - visible - 1), ' '));
    const unsigned char bracket = console.cell(state.row, first + base_limit).glyph;
    FUZZ_CHECK(bracket == ']' || (bracket_covered && bracket == ' '));
  }
  check_console(console);
}

// The scripted keys, each wait first running a check of what the editor shows and holds.
template <typename Check>
class CheckingKeyboard : public Keyboard {
 public:
  CheckingKeyboard(test::FakeKeyboard& keys, Check check) : keys_(keys), check_(check) {}
  std::string poll() override { return keys_.poll(); }
  std::string wait() override {
    check_();
    return keys_.wait();
  }

 private:
  test::FakeKeyboard& keys_;
  Check check_;
};

// Each byte a key, except that 00h and the byte after it are one extended key; ESCs left out.
void queue_script(test::FakeKeyboard& keyboard, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      // A lone 00h at the end has no scan code after it: no key.
      if (i + 1 < bytes.size()) keyboard.keys.emplace_back(bytes.substr(i++, 2));
    } else if (bytes[i] != '\x1b') {
      keyboard.keys.emplace_back(1, bytes[i]);
    }
  }
}

void use_number_field(EditorState& state) {
  state.row = kNumberRow;
  state.start_column = kNumberStartColumn;
  state.line_limit = kNumberLimit;
}

// The rumor field, then after Enter the number field, as the replace question uses it.
void edit_fields(std::string_view keys, bool number_field_first) {
  test::FakeKeyboard script;
  queue_script(script, keys);
  Console console;
  EditorState state;
  // Whether the line now edited has been full: a field of its own for every line and entry.
  struct Field {
    int entry, line_number, row;
    bool operator==(const Field&) const = default;
  };
  int entry = 1;
  Field field{};
  bool has_been_full = false;
  CheckingKeyboard keyboard(script, [&] {
    const Field now{entry, state.line_number, state.row};
    if (!(now == field)) has_been_full = false;
    field = now;
    check_state(console, state, true, has_been_full);
    const bool full = state.text_column - state.start_column ==
                      state.line_limit - static_cast<int>(state.line_sequences.size());
    has_been_full = has_been_full || full;
  });
  if (number_field_first) use_number_field(state);
  try {
    edit_line(console, keyboard, state);
    check_state(console, state, false, true);
    use_number_field(state);
    ++entry;
    edit_line(console, keyboard, state);
  } catch (const InputEnded&) {
  } catch (const Failure& failure) {
    // No key may make the editor fail, as a position or colour out of range would.
    fuzz_check_failed(failure.what(), __FILE__, __LINE__);
  }
  check_cells(console);
}

std::string record(std::string_view text) {
  std::string bytes{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return bytes + std::string(text);
}

// A data file of count record and rumors, the count text picked by the input.
std::string data_file(unsigned char pick) {
  constexpr std::string_view kCounts[] = {"", " 0", " 1", " 3", " 6", " 2.5", "abc", " 150"};
  const std::string_view count = kCounts[pick % std::size(kCounts)];
  if (count.empty()) return {};
  std::string bytes = record(count);
  for (int k = 1; k <= 6; ++k) {
    bytes.resize(static_cast<std::size_t>(k) * kRecordLength, '\0');
    bytes += record("rumor " + std::to_string(k));
  }
  return bytes;
}

// The 512 bytes of a record's place; zeros past the end of the file.
std::string slot(const std::string& file, std::size_t record) {
  const std::size_t offset = (record - 1) * kRecordLength;
  std::string bytes = offset < file.size() ? file.substr(offset, kRecordLength) : std::string();
  bytes.resize(kRecordLength, '\0');
  return bytes;
}

// A record written over its slot: 2 + L bytes, the rest of the slot as it was. Gives the text.
std::string written_text(const std::string& before, const std::string& after) {
  const std::size_t length = static_cast<unsigned char>(after[0]) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(after[1])) << 8);
  FUZZ_CHECK(length <= kMaxTextLength);
  FUZZ_CHECK(after.substr(2 + length) == before.substr(2 + length));
  return after.substr(2, length);
}

void check_stored_rumor(const std::string& rumor) {
  FUZZ_CHECK(rumor.size() > kResetSequence.size());
  FUZZ_CHECK(rumor.ends_with(kResetSequence));
  parse_text(rumor);
}

// The file after the flow: as it was, or the count raised by one with the new rumor in the
// record after the old count, or one existing rumor replaced.
void check_data_file(const std::string& before, const std::string& after, Single count) {
  if (after == before) return;
  FUZZ_CHECK(after.size() >= before.size());
  std::vector<std::size_t> changed;
  for (std::size_t record = 1; record <= (after.size() + kRecordLength - 1) / kRecordLength;
       ++record) {
    if (slot(before, record) != slot(after, record)) changed.push_back(record);
  }
  FUZZ_CHECK(!changed.empty());
  if (changed.front() == 1) {
    FUZZ_CHECK(written_text(slot(before, 1), slot(after, 1)) == text_form(count + 1));
    FUZZ_CHECK(changed.size() == 2);
    FUZZ_CHECK(static_cast<double>(changed[1]) == round_half_even(count + 2));
  } else {
    FUZZ_CHECK(changed.size() == 1);
    FUZZ_CHECK(changed[0] >= 2 && static_cast<double>(changed[0]) <= round_half_even(count + 1));
  }
  const std::size_t rumor_record = changed.back();
  check_stored_rumor(written_text(slot(before, rumor_record), slot(after, rumor_record)));
  // The file grew, if at all, to the end of the written record.
  if (after.size() > before.size()) {
    const std::string last = slot(after, rumor_record);
    FUZZ_CHECK(after.size() ==
               (rumor_record - 1) * kRecordLength + 2 +
                   (static_cast<unsigned char>(last[0]) |
                    (static_cast<std::size_t>(static_cast<unsigned char>(last[1])) << 8)));
  }
}

void add_or_replace(std::string_view keys, unsigned char file_pick) {
  test::FakeEnv env;
  const std::string before = data_file(file_pick);
  if (!before.empty()) env.files[std::string(kDataFileName)] = before;
  const Single count = to_number(before.empty() ? std::string() : before.substr(2, before[0]));

  test::FakeKeyboard script;
  queue_script(script, keys);
  Console console;
  test::FakeDisplay display;
  // Nothing reaches the file while the sysop types or answers.
  auto unchanged = [&] {
    check_console(console);
    const std::string* file = env.find(kDataFileName);
    FUZZ_CHECK(file != nullptr && *file == before);
  };
  CheckingKeyboard keyboard(script, unchanged);
  Context run{env, console, display, keyboard};
  std::optional<ErrorCode> failure;
  try {
    add_or_replace_rumor(run);
  } catch (const InputEnded&) {
  } catch (const Failure& raised) {
    failure = raised.code();
  }
  const std::string after = *env.find(kDataFileName);
  // Refused: the composed rumor (with its reset sequence) would not fit a record.
  if (failure) {
    FUZZ_CHECK(*failure == ErrorCode::kBadRecordLength);
    FUZZ_CHECK(after == before);
  }
  check_data_file(before, after, count);
  check_console(console);
  check_cells(console);
}

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view keys(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      murmlix::edit_fields(keys, false);
      break;
    case 1:
      murmlix::edit_fields(keys, true);
      break;
    default:
      murmlix::add_or_replace(keys, static_cast<unsigned char>(data[0] / 3));
  }
  return 0;
}
