// The reset against what the board's surroundings do to it: readers coming in between, and a
// SIGKILL at each of its writes. The data file is always the old one or the new one, whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kResetLine = "Creating murmlix.dat and adding 6 default rumors...\n";
const std::vector<std::string> kOldRumors = {"old rumor 1", "old rumor 2", "old rumor 3"};
const std::string kOld = data_file_bytes("3", kOldRumors);
const std::string kSix = data_file_bytes("6", default_rumors());

Outcome run_in(const fs::path& directory, const std::string& option,
               std::vector<std::string> environment = {}) {
  Command command;
  command.argv = {MURMLIX_PATH, option};
  command.directory = directory;
  command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
  command.environment_changes.insert(command.environment_changes.end(), environment.begin(),
                                     environment.end());
  return run_command(command);
}

bool is_whole_rumor(const std::string& output) {
  auto is = [&](const std::string& rumor) { return output == "\r\n" + rumor; };
  const std::vector<std::string> defaults = default_rumors();
  return std::any_of(kOldRumors.begin(), kOldRumors.end(), is) ||
         std::any_of(defaults.begin(), defaults.end(), is);
}

class AtomicResetE2eTest : public ScratchDirectory {};

// Each reader runs in a directory of its own, its MURMLIX.DAT a link to the board's, so each one's
// murmlix.ans shows what it read.
// Labels: slow
TEST_F(AtomicResetE2eTest, ReadersComingInBetweenNeverFindTheDataFileMissingOrPartial) {
  constexpr int kTrials = 300;
  constexpr int kReaders = 4;
  const std::string kUntouched = "untouched";
  const fs::path board = fs::current_path();
  std::array<fs::path, kReaders> nodes;
  for (int i = 0; i < kReaders; ++i) {
    nodes[i] = board / ("node" + std::to_string(i));
    fs::create_directory(nodes[i]);
    fs::create_symlink("../MURMLIX.DAT", nodes[i] / "MURMLIX.DAT");
  }
  int resets = 0, resets_refused = 0, reads = 0, reads_refused = 0, wrong_data_files = 0,
      wrong_reads = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    write_file("MURMLIX.DAT", kOld);
    for (const fs::path& node : nodes) write_file(node / "murmlix.ans", kUntouched);
    std::array<Outcome, kReaders> read;
    Outcome reset;
    {
      std::vector<std::jthread> runs;
      runs.emplace_back([&] { reset = run_in(board, "N"); });
      for (int i = 0; i < kReaders; ++i) {
        runs.emplace_back([&, i] { read[i] = run_in(nodes[i], "R"); });
      }
    }
    const std::string data = read_file("MURMLIX.DAT");
    if (reset.out == kResetLine) {
      ++resets;
      if (data != kSix) ++wrong_data_files;
    } else {
      ++resets_refused;
      EXPECT_TRUE(reset.out == kHandler || reset.out == kResetLine + kHandler) << reset.out;
      if (data != kOld) ++wrong_data_files;
    }
    for (int i = 0; i < kReaders; ++i) {
      const std::string output = read_file(nodes[i] / "murmlix.ans");
      if (read[i].out == kHandler) {
        ++reads_refused;
        if (output != kUntouched) ++wrong_reads;
      } else {
        ++reads;
        EXPECT_EQ(read[i].out, closing_banner() + "\n");
        if (!is_whole_rumor(output)) ++wrong_reads;
      }
    }
  }
  std::cout << kTrials << " trials: " << resets << " resets, " << resets_refused << " refused; "
            << reads << " reads, " << reads_refused << " refused; " << wrong_data_files
            << " data files neither old nor new, " << wrong_reads << " reads of no whole rumor\n";
  EXPECT_EQ(wrong_data_files, 0);
  EXPECT_EQ(wrong_reads, 0);
  EXPECT_GT(resets, 0);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"MURMLIX.DAT", "node0", "node1", "node2", "node3"}))
      << "no temporary left behind";
}

// Killed before each call that changes the disk, in turn, until a run is not killed at all: the
// data file is the old one, byte for byte, until the new one has taken its place; what the killed
// run left beside it, the next reset removes once nobody has written it for a few seconds.
TEST_F(AtomicResetE2eTest, AResetKilledAtAnyWriteLeavesTheOldFileOrTheNewOne) {
  const fs::path board = fs::current_path();
  int killed = 0;
  for (int call = 1;; ++call) {
    SCOPED_TRACE("killed before call " + std::to_string(call));
    write_file("MURMLIX.DAT", kOld);
    ASSERT_EQ(::chmod("MURMLIX.DAT", 0640), 0);
    const Outcome outcome = run_in(
        board, "N", {"LD_PRELOAD=" KILLED_AT_WRITE_PATH, "KILL_AT_WRITE=" + std::to_string(call)});
    const std::string data = read_file("MURMLIX.DAT");
    if (outcome.exit_status == 0) {
      EXPECT_EQ(outcome.out, kResetLine);
      EXPECT_EQ(data, kSix);
      break;
    }
    ++killed;
    EXPECT_TRUE(data == kOld || data == kSix) << data.size() << " bytes";
    EXPECT_EQ(fs::status("MURMLIX.DAT").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    for (const std::string& name : entries()) {
      if (name != "MURMLIX.DAT") {
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
      }
    }
    EXPECT_EQ(run_in(board, "N").out, kResetLine);
    EXPECT_EQ(read_file("MURMLIX.DAT"), kSix);
    EXPECT_EQ(entries(), std::vector<std::string>{"MURMLIX.DAT"});
    ASSERT_LT(call, 100) << "a reset makes only a few writes";
  }
  std::cout << killed << " runs killed\n";
  EXPECT_GE(killed, 3) << "the new file's write, its flush and the rename at least";
}

// An editor that opened the old file just before a reset put its new one in place, and locks it
// just after, reads and writes the file the name leads to, not the one it replaced. Once it holds
// the file, a reset is refused until it ends.
TEST_F(AtomicResetE2eTest, AnEditorThatOpenedTheFileARenameReplacedUsesTheNewOne) {
  const std::string saved = "fault\x1b[0m";
  std::vector<std::string> seven = default_rumors();
  seven.push_back(saved);
  const struct {
    const char* name;
    int lock;
    std::string after;
  } cases[] = {
      {"replaced before the count is read", 1, data_file_bytes(" 7", seven)},
  };
  const fs::path board = fs::current_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("MURMLIX.DAT", kOld);
    write_file("NEW.DAT", kSix);
    Command command;
    command.argv = {MURMLIX_PATH, "A"};
    command.directory = board;
    command.input = "fault\rs";
    command.environment_changes = {"LC_ALL=C",
                                   "TZ=UTC",
                                   "MURMLIX_COM1=/nonexistent/com1",
                                   "LD_PRELOAD=" REPLACED_BEFORE_LOCK_PATH,
                                   "REPLACE_AT_LOCK=" + std::to_string(c.lock),
                                   "REPLACE_FROM=NEW.DAT",
                                   "REPLACE_TO=MURMLIX.DAT"};
    const Outcome outcome = run_command(command);
    EXPECT_TRUE(outcome.out.ends_with("Rumor SAVED...")) << outcome.out;
    EXPECT_TRUE(read_file("MURMLIX.DAT") == c.after) << "the save is not in the file named";
    EXPECT_EQ(entries(), std::vector<std::string>{"MURMLIX.DAT"});
  }
}

}  // namespace
}  // namespace murmlix::test
