// R, N, L and brisko on real files: what they print and what they leave on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "build_config.h"
#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "store/random_pick.h"
#include "testing/data_file_bytes.h"
#include "testing/posix_test_env.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"
#include "tests/board_operations.h"
#include "tests/brisko_report.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

// Compared whole in these tests, so a run that prints anything besides the handler's line fails;
// only the editor's case, which draws a screen first, checks just the ending.
const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kBriskoBanner =
    std::string("Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  ") + build::kBbsPhone + " ]=-\n";

class RumorStoreE2eTest : public ScratchDirectory {};

// The steps build on each other in one directory: the first N finds no data file and is refused, R
// then leaves an empty one, and that empty file is what lets the second N succeed.
TEST_F(RumorStoreE2eTest, FreshDirectoryWorksFromCreationToListing) {
  EXPECT_EQ(run_murmlix({{"N"}}).out, kHandler);
  EXPECT_TRUE(entries().empty()) << "a reset without a data file creates nothing";

  Outcome first = run_murmlix({{"r"}});
  EXPECT_EQ(first.out, closing_banner() + "\n");
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_EQ(entries(), (std::vector<std::string>{"MURMLIX.DAT", "murmlix.ans"}));
  EXPECT_EQ(read_file("MURMLIX.DAT"), "");
  // An empty data file has no count and no rumor to show, yet R still writes its output: the line
  // break that precedes a rumor, with nothing after it.
  EXPECT_EQ(read_file("murmlix.ans"), "\r\n");

  Outcome reset = run_murmlix({{"N"}});
  EXPECT_EQ(reset.out, "Creating murmlix.dat and adding 6 default rumors...\n");
  // Records are 512 bytes, and the count and six rumors make seven. The last is not padded, so the
  // size is 6 * 512 = 3072 bytes, plus 71, plus the phone number, whose length depends on the
  // build.
  EXPECT_EQ(fs::file_size("MURMLIX.DAT"), 3143 + std::strlen(build::kBbsPhone));

  EXPECT_EQ(run_murmlix({{"L"}}).out, closing_banner() + "\n");
  // The listing goes to murmlixs.ans while the console shows only the closing banner, so the two
  // are checked apart.
  std::string listing = std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
                        "- Rumor Listing -\r\n\r\nTotal Rumors listed: 6 \r\n";
  int k = 1;
  for (const std::string& rumor : default_rumors()) {
    listing += std::string(" ") + std::to_string(k++) + " - " + rumor + "\r\n";
  }
  EXPECT_EQ(read_file("murmlixs.ans"), listing);
}

TEST_F(RumorStoreE2eTest, ResetMatchesTheDataFileNameWithoutRegardToCase) {
  write_file("murmlix.dat", "whatever was here");
  EXPECT_EQ(run_murmlix({{"n"}}).out, "Creating murmlix.dat and adding 6 default rumors...\n");
  // Exactly one entry means the reset reused the lowercase file and did not make a MURMLIX.DAT
  // beside it. The assertion also guards the entries()[0] below, which reads the file under
  // whichever name it now has.
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(fs::file_size(entries()[0]), 3143 + std::strlen(build::kBbsPhone));
}

// Nodes may share one data file through links: a reset through one resets the shared file.
TEST_F(RumorStoreE2eTest, ResetThroughALinkResetsTheFileItLeadsTo) {
  fs::create_directory("shared");
  write_file("shared/MURMLIX.DAT", data_file_bytes("1", {"old"}));
  fs::create_symlink("shared/MURMLIX.DAT", "MURMLIX.DAT");
  EXPECT_EQ(run_murmlix({{"N"}}).out, "Creating murmlix.dat and adding 6 default rumors...\n");
  // A reset that renamed its new file over the link itself would leave a plain file here, and the
  // other nodes would go on using the old shared one.
  EXPECT_TRUE(fs::is_symlink("MURMLIX.DAT"));
  EXPECT_EQ(read_file("shared/MURMLIX.DAT"), data_file_bytes("6", default_rumors()));
}

TEST_F(RumorStoreE2eTest, MurmlixAndBriskoPickTheSameRumorAtTheSameTime) {
  write_file("MURMLIX.DAT", data_file_bytes("6", default_rumors()));
  // The second argument of the runs below pins their time, so this call with the same seed
  // predicts their pick. Rumor numbers start at 1 and the vector at 0, hence the k - 1.
  Single k = pick_rumor_number(6, kPinnedSeed);
  std::string expected = "\r\n" + default_rumors()[static_cast<int>(k) - 1];

  EXPECT_EQ(run_murmlix({{"R"}, true}).out, closing_banner() + "\n");
  EXPECT_EQ(read_file("murmlix.ans"), expected);
  // Without this, brisko's check below could pass on the file R has just written.
  fs::remove("murmlix.ans");
  EXPECT_EQ(run_brisko({{"ignored", "words"}, true}).out, kBriskoBanner);
  EXPECT_EQ(read_file("murmlix.ans"), expected);
}

// A sysop's editor or reset holds the data file alone: every operation that opens it is refused
// at once through its trap, and every file stays as it was.
TEST_F(RumorStoreE2eTest, EveryOperationOnTheDataFileIsRefusedWhileAnotherHoldsIt) {
  // Maps each name to its bytes, so comparing two snapshots shows a file created, removed or
  // changed, including a temporary left behind.
  const auto files = [] {
    std::map<std::string, std::string> found;
    for (const std::string& name : entries()) found[name] = read_file(name);
    return found;
  };
  for (const BoardOperation& operation : operations_opening(kDataFile)) {
    SCOPED_TRACE(operation.name);
    // Each operation starts from the same three files, so nothing an earlier one left can hide or
    // cause a difference.
    for (const std::string& name : entries()) fs::remove_all(name);
    write_file("MURMLIX.DAT", data_file_bytes("3", {"r1", "r2", "r3"}));
    for (const std::string name : {"murmlix.ans", "murmlixs.ans"}) write_file(name, "old");
    const auto before = files();
    Command command;
    command.argv = operation.argv;
    command.directory = fs::current_path();
    command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
    command.input = operation.keys;
    command.timeout_ms = 5000;  // a run that waited for the file would wait for ever
    // The test process itself is the other holder. The hold has to last for the whole run, so it
    // is released only after run_command returns; the snapshots are taken before it begins and
    // after it ends.
    std::unique_ptr<RandomFile> holder =
        posix_env().open_shared("MURMLIX.DAT", FileMode::kReadWriteCompat);
    const Outcome outcome = run_command(command);
    holder.reset();
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.exit_status, 0);
    if (operation.name == "brisko") {
      EXPECT_TRUE(is_brisko_report(outcome.out, "Permission denied")) << outcome.out;
    } else if (operation.name == "C1") {
      // C1 also finds its device path leading nowhere, so its answer is these two lines and not
      // the handler's.
      EXPECT_EQ(outcome.out, "DEVICE TIMEOUT\nyou are not on-line...\n");
    } else if (!operation.keys.empty()) {  // the editor's screen comes first
      EXPECT_TRUE(outcome.out.ends_with(kHandler)) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, kHandler);
    }
    EXPECT_EQ(files(), before);
  }
}

// The outcome the record rules give for a count text over the rumors r1 to r3 at the pinned
// time: what murmlix.ans holds afterwards, or nothing when the record number is below 1.
std::optional<std::string> pinned_rumor(const std::string& count_text) {
  // Record 1 is the count and rumor n is record n + 1, hence the + 1. With count "3" a pick of 1
  // gives record 2, which is r1. A fractional sum goes to the nearest record, ties to the even
  // one: 2.5 becomes 2.
  double record = round_half_even(pick_rumor_number(to_number(count_text), kPinnedSeed) + 1);
  if (record < 1) return std::nullopt;
  // Record 1 holds the count, so its text is shown as if it were a rumor: count "-0.5" ends here
  // and gives "\r\n-0.5".
  if (record == 1) return "\r\n" + count_text;
  // The comparison is made on the double before the cast, since a record number from a count such
  // as 1E30 may not fit an int.
  if (record <= 4) return std::string("\r\nr") + std::to_string(static_cast<int>(record) - 1);
  // Past record 4 there is nothing to read, so the rumor is empty and only the line break is
  // written.
  return "\r\n";
}

// One run of one program. setup and check_files use relative names and so must be called inside
// the row's own directory.
struct Row {
  std::string name;
  std::function<void()> setup;
  std::vector<std::string> murmlix_args;  // empty: brisko
  std::string out;                        // what the console shows
  std::function<void()> check_files;
  // The mode in which the test holds the data file open during the run; nullopt leaves it free.
  std::optional<FileMode> held_by_another_process = std::nullopt;
};

TEST_F(RumorStoreE2eTest, BadInputGetsAClearAnswerAndLosesNothing) {
  const std::string three = data_file_bytes("3", {"r1", "r2", "r3"});
  // Longer than any rumor output expected here, so a program that wrote over it without cutting it
  // short would leave a visible tail.
  const std::string old(1000, 'o');
  const std::string banner = closing_banner() + "\n";
  // The prefix marks text to be checked with is_brisko_report; other rows compare the console
  // output exactly.
  auto report = [](std::string_view message) { return "report:" + std::string(message); };
  auto file_is = [](std::string name, std::string bytes) {
    // Captures by value because the check runs long after file_is has returned and its parameters
    // are gone.
    return [=] { EXPECT_EQ(read_file(name), bytes) << name; };
  };
  auto missing = [](std::string name) {
    // symlink_status does not follow links, so even a link leading nowhere counts as present.
    return [=] { EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name; };
  };
  auto both = [](std::function<void()> a, std::function<void()> b) {
    return [=] {
      a();
      b();
    };
  };
  auto data_and_old_output = [&](std::string data) {
    return [=] {
      write_file("MURMLIX.DAT", data);
      write_file("murmlix.ans", old);
    };
  };
  auto directory_data = [&] {
    fs::create_directory("MURMLIX.DAT");
    write_file("murmlix.ans", old);
  };
  auto read_only_data = [&] {
    write_file("MURMLIX.DAT", three);
    fs::permissions("MURMLIX.DAT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  // A rename over murmlix.ans needs write permission on the directory only, not on the file, so a
  // program that replaces its output that way must still refuse a read-only one.
  auto read_only_output = [&] {
    write_file("MURMLIX.DAT", three);
    write_file("murmlix.ans", old);
    fs::permissions("murmlix.ans", fs::perms::owner_read | fs::perms::group_read);
  };
  // A record starts with a two-byte length, low byte first: FF 01 is 511, one more than the 510
  // bytes left in a 512-byte record. The "7" is a separate literal because "\x017" would be read
  // as a single escape.
  std::string long_count = std::string("\xFF\x01", 2) + "7";
  // The count record takes 3 bytes (length and "1"), and 509 zeros fill it to 512. The rumor's
  // record then starts with 00 02, a length of 512. The explicit size 2 keeps the leading zero
  // byte, which would otherwise end the string.
  std::string long_rumor =
      record_bytes("1") + std::string(510 - 1, '\0') + std::string("\x00\x02", 2);
  // Cuts the file 3 bytes into record 2, after its length of 2 and the "r". The listing then shows
  // "r" and a zero byte for rumor 1, and empty rumors 2 and 3, since the count still says 3.
  std::string truncated = three.substr(0, 512 + 3);
  std::string head = std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
                     "- Rumor Listing -\r\n\r\n";

  // Of the held rows, kReadWriteCompat shuts out every run, while kReadDenyWrite lets R read
  // alongside but still refuses N, which has to write.
  std::vector<Row> rows = {
      {"directory R", directory_data, {"R"}, kHandler, file_is("murmlix.ans", old)},
      {"directory L", directory_data, {"L"}, kHandler, missing("murmlixs.ans")},
      {"directory N",
       directory_data,
       {"N"},
       kHandler,
       [] { EXPECT_TRUE(fs::is_directory("MURMLIX.DAT")); }},
      {"directory brisko",
       directory_data,
       {},
       report("Path/File access error"),
       file_is("murmlix.ans", old)},
      {"read-only data R",
       read_only_data,
       {"R"},
       banner,
       file_is("murmlix.ans", *pinned_rumor("3"))},
      {"read-only data N", read_only_data, {"N"}, kHandler, file_is("MURMLIX.DAT", three)},
      {"read-only data brisko",
       read_only_data,
       {},
       kBriskoBanner,
       file_is("murmlix.ans", *pinned_rumor("3"))},
      {"length 511 R",
       data_and_old_output(long_count),
       {"R"},
       kHandler,
       file_is("murmlix.ans", old)},
      {"length 511 L", data_and_old_output(long_count), {"L"}, kHandler, missing("murmlixs.ans")},
      {"length 511 brisko",
       data_and_old_output(long_count),
       {},
       report("Bad record length"),
       file_is("murmlix.ans", old)},
      {"rumor length 512 R",
       data_and_old_output(long_rumor),
       {"R"},
       kHandler,
       file_is("murmlix.ans", old)},
      {"empty data R", data_and_old_output(""), {"R"}, banner, file_is("murmlix.ans", "\r\n")},
      {"empty data L",
       data_and_old_output(""),
       {"L"},
       banner,
       file_is("murmlixs.ans", head + "Total Rumors listed: 0 \r\n")},
      {"truncated L",
       data_and_old_output(truncated),
       {"L"},
       banner,
       file_is("murmlixs.ans", head + "Total Rumors listed: 3 \r\n 1 - r" + std::string(1, '\0') +
                                   "\r\n 2 - \r\n 3 - \r\n")},
      {"read-only output R",
       read_only_output,
       {"R"},
       kHandler,
       both(file_is("murmlix.ans", old),
            [] {
              // Besides the bytes, the unusual mode must survive: a file replaced and then
              // restored would probably come back with another one.
              EXPECT_EQ(fs::status("murmlix.ans").permissions() & fs::perms::all,
                        fs::perms::owner_read | fs::perms::group_read);
            })},
      {"read-only output brisko",
       read_only_output,
       {},
       report("Path/File access error"),
       file_is("murmlix.ans", old)},
      {"symlinked output R",
       [&] {
         // The output must go through the link: the target gets the new rumor and the link stays a
         // link.
         write_file("MURMLIX.DAT", three);
         write_file("target.ans", old);
         fs::create_symlink("target.ans", "murmlix.ans");
       },
       {"R"},
       banner,
       both(file_is("target.ans", *pinned_rumor("3")),
            [] { EXPECT_TRUE(fs::is_symlink("murmlix.ans")); })},
      {"held R",
       data_and_old_output(three),
       {"R"},
       kHandler,
       file_is("murmlix.ans", old),
       FileMode::kReadWriteCompat},
      {"held L",
       data_and_old_output(three),
       {"L"},
       kHandler,
       missing("murmlixs.ans"),
       FileMode::kReadWriteCompat},
      {"held N",
       data_and_old_output(three),
       {"N"},
       kHandler,
       file_is("MURMLIX.DAT", three),
       FileMode::kReadWriteCompat},
      {"held brisko",
       data_and_old_output(three),
       {},
       report("Permission denied"),
       file_is("murmlix.ans", old),
       FileMode::kReadWriteCompat},
      {"read by another R",
       data_and_old_output(three),
       {"R"},
       banner,
       file_is("murmlix.ans", *pinned_rumor("3")),
       FileMode::kReadDenyWrite},
      {"read by another N",
       data_and_old_output(three),
       {"N"},
       kHandler,
       file_is("MURMLIX.DAT", three),
       FileMode::kReadDenyWrite},
  };
  for (std::string count : {"", "text", "0", " 1", "2.5", "-0.5", "-1000", "1E30", "&H2"}) {
    // Nothing here means the record number is below 1: both programs must then report it and leave
    // the old output whole, which is what value_or(old) expects.
    std::optional<std::string> rumor = pinned_rumor(count);
    std::string data = data_file_bytes(count, {"r1", "r2", "r3"});
    rows.push_back({"count '" + count + "' R",
                    data_and_old_output(data),
                    {"R"},
                    rumor ? banner : kHandler,
                    file_is("murmlix.ans", rumor.value_or(old))});
    rows.push_back({"count '" + count + "' brisko",
                    data_and_old_output(data),
                    {},
                    rumor ? kBriskoBanner : report("Bad record number"),
                    file_is("murmlix.ans", rumor.value_or(old))});
  }
  // Expected results are computed, not written out, so another seed or pick rule could quietly
  // turn these rows into ordinary picks. These two assertions stop the test if that happens.
  ASSERT_FALSE(pinned_rumor("-1000")) << "the table must reach the bad record number";
  ASSERT_EQ(pinned_rumor("-0.5"), "\r\n-0.5") << "the table must reach the count record";

  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh directory for each row keeps the read-only files, links and directories of one from
    // reaching the next.
    fs::path directory = "row" + std::to_string(index++);
    fs::create_directory(directory);
    fs::current_path(directory);
    row.setup();
    std::unique_ptr<RandomFile> holder;
    // Must follow setup, which creates the file to be held, and the hold must outlast the run.
    if (row.held_by_another_process)
      holder = posix_env().open_shared("MURMLIX.DAT", *row.held_by_another_process);
    Outcome outcome =
        row.murmlix_args.empty() ? run_brisko({{}, true}) : run_murmlix({row.murmlix_args, true});
    holder.reset();
    // Refused runs also end with status 0, so only the console text and the files tell success
    // from failure.
    EXPECT_EQ(outcome.exit_status, 0);
    // The 7 in substr is the length of "report:".
    if (row.out.starts_with("report:")) {
      EXPECT_TRUE(is_brisko_report(outcome.out, row.out.substr(7))) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, row.out);
    }
    // Has to run before the step back up, as its names are relative. The checks are EXPECTs, so a
    // failing row still returns to the parent directory and the later rows run.
    row.check_files();
    fs::current_path("..");
  }
}

}  // namespace
}  // namespace murmlix::test
