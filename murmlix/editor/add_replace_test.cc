/*
 * Runs option A end to end against fakes: a script of keys goes in, and the screen, the bytes of
 * the data file and the order of file operations are checked. The fixture lays a watching
 * environment over a fake one, so opens, record writes, flushes and closes are logged with the
 * number of keys still unread. Most tests call start_over to set the file and clear the script,
 * screen and log, then run_flow, then compare. Reading a record back with stored() opens the file
 * through the same watcher, so the log has to be compared before that or it holds extra events.
 */
#include "murmlix/editor/add_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/data_file.h"
#include "testing/console_cells.h"
#include "testing/data_file_bytes.h"
#include "testing/fake_display.h"
#include "testing/fake_env.h"
#include "testing/fake_keyboard.h"
#include "testing/forwarding_env.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

using namespace std::string_literals;
using test::colour_at;
using test::first_column_not_in;
using test::shown;
using test::ShownColour;

const std::string kReset = "\x1b[0m";
// One full screen row. Also the padding of a finished line: kBlanks.substr(2) is the 78 blanks
// after two visible letters.
const std::string kBlanks(80, ' ');
constexpr ShownColour kQuestionColour{7, 8};

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A scripted keyboard that calls a hook, when one is set, before each key it gives.
class HookedKeyboard : public test::FakeKeyboard {
 public:
  // The hook runs while the key is still queued, so "key 1 from the end" is the last key of the
  // script.
  std::string wait() override {
    if (before_key) before_key("key " + std::to_string(keys.size()) + " from the end");
    return FakeKeyboard::wait();
  }
  std::function<void(const std::string&)> before_key;
};

// Notes each open and close of the data file with the number of keys still unread then, and
// calls a hook, when one is set, before each.
class FileWatchingEnv : public test::ForwardingEnv {
 public:
  FileWatchingEnv(Env& watched, const test::FakeKeyboard& keyboard)
      : ForwardingEnv(watched), keyboard_(keyboard) {}

  // The event is noted before the open is tried, so a refused open is logged too. The returned
  // file refers back to this object, which therefore has to outlive it.
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override {
    note(mode == FileMode::kReadWriteCompat ? "open read-write compat"
         : mode == FileMode::kWriteDenyRead ? "open write deny-read"
                                            : "open read deny-write");
    return std::make_unique<WatchedFile>(*this, ForwardingEnv::open_shared(name, mode));
  }

  std::vector<std::string> events;
  std::function<void(const std::string&)> before_event;
  // The records written from 1 MiB on, by number.
  std::map<std::uint64_t, std::string> far_records;

 private:
  class WatchedFile : public test::ForwardingRandomFile {
   public:
    WatchedFile(FileWatchingEnv& env, std::unique_ptr<RandomFile> file)
        : ForwardingRandomFile(std::move(file)), env_(env) {}
    // This body runs before the base destructor lets go of the wrapped file, so a hook called here
    // still finds the file held. An exception leaving a destructor ends the program, so the hook
    // must catch its own.
    ~WatchedFile() override { env_.note("close"); }
    // As a sparse file: records from 1 MiB on are kept apart, by record, so writing at a huge
    // record costs no memory.
    void write_at(std::uint64_t offset, std::string_view bytes) override {
      env_.note("write record " + std::to_string(offset / kRecordLength + 1));
      // The end of the write decides: one that ends exactly at 1 MiB still goes to the fake file.
      // A later write to the same far record replaces all of its kept bytes.
      if (offset + bytes.size() > kSparseFrom) {
        env_.far_records[offset / kRecordLength + 1] = bytes;
        return;
      }
      ForwardingRandomFile::write_at(offset, bytes);
    }
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
      if (offset + size <= kSparseFrom) return ForwardingRandomFile::read_at(offset, buffer, size);
      const auto far = env_.far_records.find(offset / kRecordLength + 1);
      // A far record that was never written gives zero bytes, like a read beyond the end of a
      // file.
      if (far == env_.far_records.end()) return 0;
      // Copying starts at the first kept byte whatever the offset was, so a far read has to start
      // on a record boundary.
      return far->second.copy(buffer, size);
    }
    void flush_to_disk() override {
      env_.note("flush to disk");
      ForwardingRandomFile::flush_to_disk();
    }
    void become_writer() override {
      // A hook called here still meets the mode the file was opened with; the step after this one
      // is the first to meet the writer's mode.
      env_.note("become writer");
      ForwardingRandomFile::become_writer();
    }

   private:
    static constexpr std::uint64_t kSparseFrom = std::uint64_t{1} << 20;
    FileWatchingEnv& env_;
  };

  // The hook comes before the push, so events is still empty while the hook handles the first
  // event after start_over. The keys are counted after the hook.
  void note(const std::string& event) {
    if (before_event) before_event(event);
    events.push_back(event + ", " + std::to_string(keyboard_.keys.size()) + " keys left");
  }

  const test::FakeKeyboard& keyboard_;
};

class AddReplaceTest : public ::testing::Test {
 protected:
  // Option A with the script as its keys (the end of the keys ends the input); the failure it
  // raised, if any.
  std::optional<ErrorCode> run_flow(std::string_view script) {
    test::queue_keys(keyboard, script);
    // A raised error comes back as its code and a normal return as nullopt. InputEnded is not
    // turned into a code but passes through, so scripts that run out of keys are tested with
    // EXPECT_THROW.
    return test::raised_code([&] { add_or_replace_rumor(run); });
  }
  std::string stored(Single record_number) {
    // The temporary DataFile closes at the end of this statement, so its hold does not get in the
    // way of a later run.
    return DataFile(env, FileMode::kReadDenyWrite).read(record_number);
  }
  // The hooks, env.far_records and display keep their values, so a test with several cases has to
  // reset the ones it uses.
  void start_over(const std::string& data_file) {
    fake.files = {{"MURMLIX.DAT", data_file}};
    // Emptied so that a later match of on_disk with files can come only from a flush during the
    // run, not from the set-up.
    fake.on_disk.clear();
    env.events.clear();
    keyboard.keys.clear();
    console = Console();
  }

  // The keyboard and fake are declared before env, and run comes last: members are built in this
  // order and destroyed in reverse, so what env and run refer to exists for as long as they do.
  HookedKeyboard keyboard;
  test::FakeEnv fake;
  FileWatchingEnv env{fake, keyboard};
  Console console;
  test::FakeDisplay display;
  Context run{env, console, display, keyboard};
};

TEST_F(AddReplaceTest, ScreenAtTheQuestion) {
  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  // The script ends after Enter, so the wait for the answer throws and leaves the screen as it
  // stood at the question.
  EXPECT_THROW(run_flow("ab\r"), InputEnded);
  EXPECT_EQ(display.full_screens, 1);
  EXPECT_EQ(shown(console, 1, 1, 18), "Total Rumors:  6  ");
  // A result of 0 means that no column in the range has another colour.
  EXPECT_EQ(first_column_not_in(console, ShownColour{7, 0}, 1, 1, 17), 0);
  const std::string prompt = "Enter Rumor Data [Maximum length perline: 75]: ";
  EXPECT_EQ(shown(console, 3), prompt + std::string(80 - prompt.size(), ' '));
  // The prompt sets no colour of its own. It is printed after the legend, so it takes the colour
  // left by the legend's last line, "7 - BLUE".
  EXPECT_EQ(first_column_not_in(console, ShownColour{1, 0}, 3, 1, static_cast<int>(prompt.size())),
            0);
  // The bracket stands in column 3 and the 75 columns for text run from 4 to 78, so the closing
  // bracket falls in column 79.
  EXPECT_EQ(shown(console, 4), "  [ab" + std::string(73, ' ') + "] ");
  EXPECT_EQ(colour_at(console, 4, 3), (ShownColour{15, 0}));
  EXPECT_EQ(first_column_not_in(console, kQuestionColour, 4, 4, 79), 0);
  const std::string question = "Save rumor, Abort, Replace exsisting rumor [S/A/R]";
  EXPECT_EQ(shown(console, 7), question + std::string(30, ' '));
  EXPECT_EQ(first_column_not_in(console, kQuestionColour, 7, 1, 50), 0);
  EXPECT_EQ(shown(console, 11, 1, 31), "press CTRL-N to add a new line.");
  EXPECT_EQ(shown(console, 20, 1, 9), "7 - BLUE ");
  EXPECT_EQ(fake.files["MURMLIX.DAT"],
            test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
}

struct SaveCase {
  std::string name;
  std::string script;
  std::string rumor;
};

TEST_F(AddReplaceTest, SaveAppendsTheRumorAsComposedAndRaisesTheCount) {
  // In the scripts \x0e is CTRL-N and \v is CTRL-K, followed by the colour, bright and blink
  // answers. Literals are split after \x0e because a hex escape would swallow a following c or d.
  // A finished line is padded to 80 visible columns, colour bytes not counted: "ab", 78 blanks,
  // "cd" and the 4-byte reset make 86 bytes. In the last case 46 sequences of 11 bytes make 506,
  // and the reset brings them to 510.
  const SaveCase kCases[] = {
      {"three letters", "abc\rs", "abc" + kReset},
      {"two lines of two letters: 86 bytes",
       "ab\x0e"
       "cd\rS",
       "ab" + kBlanks.substr(2) + "cd" + kReset},
      {"a colour between two letters",
       "a\v2nnb\x0e"
       "cd\rs",
       "a\x1b[0;33mb" + kBlanks.substr(2) + "cd" + kReset},
      {"three lines",
       "a\x0e"
       "b\x0e"
       "c\rs",
       "a" + kBlanks.substr(1) + "b" + kBlanks.substr(1) + "c" + kReset},
      {"an empty first line and a second",
       "\x0e"
       "z\rs",
       kBlanks + "z" + kReset},
      {"510 bytes, the most a record holds", repeat("\v7yy", 46) + "\rs",
       repeat("\x1b[0;1;5;34m", 46) + kReset},
  };
  for (const SaveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_EQ(run_flow(c.script), std::nullopt);
    // The stored count has a leading blank because it is written with text_form; the "6" set up by
    // the test has none. Rumor n lives in record n + 1, so rumor 7 goes into record 8.
    EXPECT_EQ(stored(1), " 7");
    EXPECT_EQ(stored(8), c.rumor);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(stored(k + 1), "r" + std::to_string(k));
    EXPECT_EQ(shown(console, 8, 1, 15), "Rumor SAVED... ");
    EXPECT_EQ(colour_at(console, 8, 1), kQuestionColour);
  }
}

TEST_F(AddReplaceTest, WithoutADataFileTheFirstRumorIsSavedAsRumorOne) {
  EXPECT_EQ(run_flow("abc\rs"), std::nullopt);
  EXPECT_EQ(shown(console, 1, 1, 17), "Total Rumors:  0 ");
  // Record 1 is filled up with NULs because record 2 follows it, while the last record ends with
  // its text. The length 7 is the three letters plus the 4-byte reset. The s suffix keeps the NUL,
  // which would otherwise end the literal.
  EXPECT_EQ(fake.files["MURMLIX.DAT"],
            test::record_bytes(" 1") + std::string(510 - 2, '\0') + "\x07\x00"s + "abc" + kReset);
}

TEST_F(AddReplaceTest, TheAnswerKeySavesReplacesOrDrops) {
  struct AnswerCase {
    std::string key;
    std::string message;
    std::string count;
    std::string rumor_one;
    std::string rumor_seven;
  };
  const std::string ab = "ab" + kReset;
  // Replacing leaves the count as the untouched "6", since record 1 is not written then; a save
  // turns it into " 7". An empty rumor_seven means that record 8 lies beyond the end of the file.
  const AnswerCase kCases[] = {
      {"S", "Rumor SAVED...", " 7", "r1", ab},     {"s", "Rumor SAVED...", " 7", "r1", ab},
      {"R", "Rumor Replaced...", "6", ab, ""},     {"r", "Rumor Replaced...", "6", ab, ""},
      {"A", "Rumor not SAVED...", "6", "r1", ""},  {"x", "Rumor not SAVED...", "6", "r1", ""},
      {"\r", "Rumor not SAVED...", "6", "r1", ""}, {"\0H"s, "Rumor not SAVED...", "6", "r1", ""},
  };
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.key);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    // The "1" and Enter are queued in each case, but only a replace reads them. Otherwise they
    // stay unread until start_over clears the keys.
    EXPECT_EQ(run_flow("ab\r" + c.key + "1\r"), std::nullopt);
    EXPECT_EQ(shown(console, 8, 1, static_cast<int>(c.message.size()) + 1), c.message + " ");
    EXPECT_EQ(stored(1), c.count);
    EXPECT_EQ(stored(2), c.rumor_one);
    EXPECT_EQ(stored(8), c.rumor_seven);
    if (c.message == "Rumor not SAVED...") {
      EXPECT_EQ(fake.files["MURMLIX.DAT"],
                test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}))
          << "dropped: nothing written";
    }
  }
}

TEST_F(AddReplaceTest, ReplaceWritesTheRecordOfTheTypedNumberWhenItIsARumor) {
  struct NumberCase {
    std::string typed;
    int record;  // 0: invalid, nothing written
  };
  // The limits 1 and 6 are checked on the number as typed, and only then is number + 1 rounded,
  // halves to even: 2.5 gives 3.5 and record 4, 1.5 gives 2.5 and record 2, and 6.6 is refused
  // outright. Reading the number stops at a colour sequence, so a 2 before one counts as 2, and a
  // 4 after one counts as 0.
  const NumberCase kCases[] = {
      {"1", 2}, {"6", 7},  {"2.5", 4}, {"1.5", 2}, {" 3", 4}, {"2\v1nn5", 3}, {"7", 0},
      {"0", 0}, {"-1", 0}, {"", 0},    {"ab", 0},  {".5", 0}, {"6.6", 0},     {"\v1nn4", 0},
  };
  for (const NumberCase& c : kCases) {
    SCOPED_TRACE(c.typed);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_EQ(run_flow("ab\rr" + c.typed + "\r"), std::nullopt);
    if (c.record == 0) {
      EXPECT_EQ(shown(console, 8, 1, 14), "Invalid Rumor ");
      EXPECT_EQ(fake.files["MURMLIX.DAT"],
                test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
      continue;
    }
    EXPECT_EQ(shown(console, 8, 1, 18), "Rumor Replaced... ");
    // Compared before stored() is called; the two match only if the flush came after the write.
    EXPECT_EQ(fake.on_disk, fake.files) << "on disk before it is reported replaced";
    for (int record = 1; record <= 7; ++record) {
      const std::string old = record == 1 ? "6" : "r" + std::to_string(record - 1);
      EXPECT_EQ(stored(record), record == c.record ? "ab" + kReset : old) << record;
    }
  }
}

TEST_F(AddReplaceTest, NumberFieldIsDrawnAfterTheReplaceQuestion) {
  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  // The keys run out inside the number field, so the field is seen while it is still being edited,
  // with its cursor block \xDB.
  EXPECT_THROW(run_flow("\v5nnab\rr12"), InputEnded);
  const std::string question = "What rumor to replace [enter the #]:";
  // The question is 36 characters long. The field's text starts in column 39, one past the start
  // column 38, and its limit of 3 puts the closing bracket in column 42. The 17 blanks printed
  // after the question wipe the end of the longer save question that stood on this row.
  EXPECT_EQ(shown(console, 7), question + "  12\xDB]" + std::string(38, ' '));
  EXPECT_EQ(first_column_not_in(console, kQuestionColour, 7, 1, 38), 0);
  EXPECT_EQ(first_column_not_in(console, ShownColour{4, 8}, 7, 39, 40), 0);
  EXPECT_EQ(colour_at(console, 7, 42), (ShownColour{4, 8})) << "the field in the echo colour";
  EXPECT_EQ(first_column_not_in(console, kQuestionColour, 7, 43, 53), 0)
      << "53 bytes of question and blanks";
  EXPECT_EQ(fake.files["MURMLIX.DAT"],
            test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
}

TEST_F(AddReplaceTest, ResultOfTheNumberShowsInTheEchoColour) {
  for (const std::string number : {"9", "3"}) {
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_EQ(run_flow("\v5nna\rr" + number + "\r"), std::nullopt);
    // show_result sets no colour, so the message takes the one the number field left behind. After
    // a plain save it is the question's colour instead.
    EXPECT_EQ(colour_at(console, 8, 1), (ShownColour{4, 8})) << number;
  }
}

TEST_F(AddReplaceTest, CtrlNInTheNumberFieldTakesTheNumberFromRowFour) {
  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  // The number field shares its EditorState with the rumor, so CTRL-N ends the "9" as a line and
  // goes on in row 4, where the "3" becomes the number. The rumor was put together before the
  // question, so the "9" does not get into it.
  EXPECT_EQ(run_flow("ab\rr9\x0e"
                     "3\r"),
            std::nullopt);
  EXPECT_EQ(shown(console, 10, 1, 20), "Currently on Line #2");
  EXPECT_EQ(shown(console, 4, 3, 5), "[3 ");
  EXPECT_EQ(stored(4), "ab" + kReset);

  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  // With three lines already used, CTRL-N only shows its message and the field goes on, so the "2"
  // is still taken as the number.
  EXPECT_EQ(run_flow("a\x0e"
                     "b\x0e"
                     "c\rr\x0e"
                     "2\r"),
            std::nullopt);
  EXPECT_EQ(shown(console, 10, 1, 24), "No more lines available!");
  EXPECT_EQ(stored(3), "a" + kBlanks.substr(1) + "b" + kBlanks.substr(1) + "c" + kReset);
}

TEST_F(AddReplaceTest, TooLongARumorIsRefusedBeforeAnythingIsWritten) {
  const std::string too_long = repeat("\v7yy", 46) + "a\r";  // 511 bytes with the reset
  for (const std::string answer : {"s", "r1\r"}) {
    SCOPED_TRACE(answer);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    // The error comes from writing the rumor. A save writes the rumor before the count, which is
    // why the count is still 6 here.
    EXPECT_EQ(run_flow(too_long + answer), ErrorCode::kBadRecordLength);
    EXPECT_EQ(fake.files["MURMLIX.DAT"],
              test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  }
}

// Where a save from a count text puts its rumor, and the count it stores; the same for a second
// save right after it. Refused (record 0), nothing written, where the rumor would go into the
// count record or a rumor's within the count, or where the next save, from the stored count as it
// reads back, writes again.
TEST_F(AddReplaceTest, ASaveIsRefusedOnlyWhereItsRumorWouldBeOverwritten) {
  struct Save {
    std::int64_t record;
    std::string_view count;
  };
  struct CountCase {
    std::string_view count;
    Save first;
    Save second;
  };
  const Save kRefused{0, ""};
  // From 2.5 the count becomes 3.5 and the record 4.5, which rounds to 4. The save after that
  // would go to 5.5, rounded to 6, so this one is allowed. From 3.5 the record is 6, but the save
  // after it would have 6.5, which also rounds to 6, so it is refused. From -0.5 the record is
  // 1.5, rounded to 2, and the next save would have 2.5, again 2.
  const CountCase kCases[] = {
      {"1E-7", {2, " 1"}, {3, " 2"}},
      {"0.5", {2, " 1.5"}, kRefused},  // the next one from 2.5 would go where one from 3.5 goes
      {"-0.5", kRefused, kRefused},
      {" 3.5", kRefused, kRefused},  // 4.5 + 1 and 5.5 + 1 both round to record 6
      {"2.5", {4, " 3.5"}, kRefused},
      {"-1", kRefused, kRefused},  // record 1, where the count goes
      {"9999999", {10000001, " 1E+07"}, kRefused},
      {"10000000", kRefused, kRefused},  // " 1E+07" again: the next save writes here too
      {"16777215", kRefused, kRefused},  // 16777216 + 1 rounds to 16777216: rumor 16777215's
      {"16777216", kRefused, kRefused},
      {" 1E+20", kRefused, kRefused},
      {"junk", {2, " 1"}, {3, " 2"}},
      {"", {2, " 1"}, {3, " 2"}},
  };
  for (const CountCase& c : kCases) {
    SCOPED_TRACE("count text '" + std::string(c.count) + "'");
    start_over(test::data_file_bytes(c.count, {"r1", "r2", "r3"}));
    env.far_records.clear();
    std::map<std::int64_t, std::string> expected;  // records by number as they should be now
    // With three rumors the file ends at record 4. Reading all of it first lets the later checks
    // notice an overwritten old rumor.
    for (std::int64_t record = 1; record <= 4; ++record) expected[record] = stored(record);
    const std::string first = "ab" + kReset;
    const std::string second = "cd" + kReset;
    for (const auto& [save, rumor] : {std::pair{c.first, first}, std::pair{c.second, second}}) {
      SCOPED_TRACE(rumor == first ? "first save" : "second save");
      // Taken anew for each save, so a refused second save is compared with what the first one
      // left, not with the set-up.
      const std::string file_before = fake.files["MURMLIX.DAT"];
      const auto far_before = env.far_records;
      // Only the keys and the screen are reset here; start_over would also throw away the file
      // that the second save has to build on.
      keyboard.keys.clear();
      console = Console();
      if (save.record == 0) {
        EXPECT_EQ(run_flow(rumor.substr(0, 2) + "\rs"), ErrorCode::kBadRecordNumber);
        EXPECT_EQ(fake.files["MURMLIX.DAT"], file_before) << "nothing written";
        EXPECT_EQ(env.far_records, far_before) << "nothing written";
        EXPECT_EQ(shown(console, 8), kBlanks) << "not reported saved";
      } else {
        EXPECT_EQ(run_flow(rumor.substr(0, 2) + "\rs"), std::nullopt);
        EXPECT_EQ(shown(console, 8, 1, 15), "Rumor SAVED... ");
        expected[1] = std::string(save.count);
        expected[save.record] = rumor;
      }
      for (const auto& [record, text] : expected) {
        // The largest record number here, 10000001, is below 2^24, so the cast to Single is exact.
        EXPECT_EQ(stored(static_cast<Single>(record)), text) << "record " << record;
      }
    }
  }
}

TEST_F(AddReplaceTest, EmptyRumorOrEndedInputWritesNothing) {
  // The scripts run out at different points: while typing, at the save question, at the empty and
  // the started number field, and at the colour question. The lone Enter is the one that returns
  // normally.
  for (const std::string script : {"\r", "ab", "ab\r", "ab\rr", "ab\rr1", "\v"}) {
    SCOPED_TRACE(script);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    if (script == "\r") {
      EXPECT_EQ(run_flow(script), std::nullopt);
      EXPECT_EQ(shown(console, 7), kBlanks) << "no question for an empty rumor";
    } else {
      EXPECT_THROW(run_flow(script), InputEnded);
    }
    EXPECT_EQ(fake.files["MURMLIX.DAT"],
              test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    // InputEnded unwinds through the flow, and the DataFile's destructor closes the file on the
    // way out.
    EXPECT_EQ(env.events.back(), "close, 0 keys left");
  }
}

TEST_F(AddReplaceTest, DataFileIsHeldForEditingThenHeldAsAWriterForTheWrites) {
  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  EXPECT_EQ(run_flow("ab\rs"), std::nullopt);
  // Four keys left at the open shows that the file is held before anything is typed. Record 8
  // comes before record 1, so a failed rumor write cannot leave a raised count.
  EXPECT_EQ(env.events, (std::vector<std::string>{
                            "open read-write compat, 4 keys left",
                            "become writer, 0 keys left",
                            "write record 8, 0 keys left",
                            "write record 1, 0 keys left",
                            "flush to disk, 0 keys left",
                            "close, 0 keys left",
                        }));
  EXPECT_EQ(fake.on_disk, fake.files) << "on disk before it is reported saved";
}

// A logon's reader tries the data file before every key the flow reads and every operation on
// the file after its first open: refused each time, from the typing to the end of the run,
// while the rumor is stored.
TEST_F(AddReplaceTest, NoReaderGetsInBetweenTheQuestionAndTheWrite) {
  struct Case {
    std::string script;
    std::string message;
    int record;
    // The first step after become_writer. Finding it among the probed steps shows that the reader
    // was also tried under the new mode.
    std::string step_after_hand_over;
  };
  for (const Case& c : {Case{"ab\rs", "Rumor SAVED...", 8, "write record 8"},
                        Case{"ab\rr3\r", "Rumor Replaced...", 4, "key 2 from the end"}}) {
    SCOPED_TRACE(c.script);
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    std::vector<std::string> probed, admitted;
    // Opens through fake, not env: an open through env would be noted, call the hook again and
    // never end. An admitted reader is let go when the try block ends, so it cannot disturb the
    // flow.
    auto probe = [&](const std::string& step) {
      probed.push_back(step);
      try {
        auto reader = fake.open_shared(kDataFileName, FileMode::kReadDenyWrite);
        admitted.push_back(step);
      } catch (const Failure& failure) {
        // A refusal for another reason does not show that the file was held, so it counts as a
        // failure of the test too.
        if (failure.code() != ErrorCode::kPermissionDenied) admitted.push_back(step + ", oddly");
      }
    };
    keyboard.before_key = probe;
    env.before_event = [&](const std::string& event) {
      if (!env.events.empty()) probe(event);  // the flow's own open comes first
    };
    EXPECT_EQ(run_flow(c.script), std::nullopt);
    // Both hooks refer to locals of this pass of the loop, so they must not outlive it. They also
    // have to be gone before stored() opens the file, as a reader would rightly be admitted then.
    keyboard.before_key = nullptr;
    env.before_event = nullptr;
    EXPECT_EQ(admitted, std::vector<std::string>{});
    // An empty admitted list would also result if the probe had never run, so these two checks
    // make sure it did.
    EXPECT_NE(std::find(probed.begin(), probed.end(), c.step_after_hand_over), probed.end());
    EXPECT_NE(std::find(probed.begin(), probed.end(), "flush to disk"), probed.end());
    EXPECT_EQ(shown(console, 8, 1, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(stored(c.record), "ab" + kReset);
    EXPECT_EQ(fake.holds, (std::map<std::string, std::multiset<FileMode>>{})) << "all let go";
  }
}

// Another holder at the start: the run ends through the handler before anything is drawn or
// typed. A reader and the file's two writers' modes are refused alike.
TEST_F(AddReplaceTest, AHolderAtTheStartRefusesTheRunBeforeAnyKey) {
  for (const FileMode held : {FileMode::kReadDenyWrite, FileMode::kWriteDenyRead}) {
    start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
    // Opened through fake, so it is not logged, and kept until the end of the loop body, so the
    // file stays held for the whole run.
    auto other = fake.open_shared(kDataFileName, held);
    EXPECT_EQ(run_flow("ab\rs"), ErrorCode::kPermissionDenied);
    // All of "ab", Enter and "s" are still queued: opening the file is the flow's first step that
    // can fail.
    EXPECT_EQ(keyboard.keys.size(), 4u) << "no key read";
    EXPECT_EQ(display.full_screens, 0);
    EXPECT_EQ(fake.files["MURMLIX.DAT"],
              test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  }
}

TEST_F(AddReplaceTest, TooSmallATerminalStopsItBeforeAnythingIsDrawn) {
  start_over(test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
  display.too_small = true;
  // The error comes from begin_full_screen, after the file is opened but before the first drawing,
  // so row 1 stays blank.
  EXPECT_EQ(run_flow("abc\rs"), ErrorCode::kIllegalFunctionCall);
  EXPECT_EQ(shown(console, 1), kBlanks);
  EXPECT_EQ(fake.files["MURMLIX.DAT"],
            test::data_file_bytes("6", {"r1", "r2", "r3", "r4", "r5", "r6"}));
}

}  // namespace
}  // namespace murmlix
