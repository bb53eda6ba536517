// A run killed while it writes an output leaves the hidden temporary it was writing; the next
// replacement of that output reclaims it without reading the directory, the sysop's runs remove
// those of earlier versions, and nobody removes the temporary of a writer still at work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/binaries.h"
#include "tests/board_operations.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Names = std::vector<std::string>;

// A process id that no process has just now.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Starts a program in the current directory with nothing on its standard streams.
pid_t start(const std::vector<std::string>& argv) {
  const pid_t child = fork();
  if (child == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    for (int descriptor : {0, 1, 2}) dup2(null_fd, descriptor);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

class LeftoverTemporariesE2eTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    write_file("MURMLIX.DAT", data_file_bytes("1", {"the only rumor"}));
  }

  // The k-th temporary of an output, as a writer killed a minute ago leaves it.
  static std::string leftover(const std::string& output, int k) {
    return written_a_minute_ago("." + output + "." + std::to_string(k));
  }
  // One an earlier version's writer with that process id left.
  static std::string earlier_leftover(const std::string& output, pid_t writer) {
    return written_a_minute_ago("." + output + "." + std::to_string(writer) + ".0");
  }
  static std::string written_a_minute_ago(const std::string& name) {
    if (!fs::exists(name)) write_file(name, "half a rumor");
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    return name;
  }
  // The entries besides the data file and brisko's output.
  static Names left_by_killed_writers() {
    Names left = entries();
    std::erase(left, "murmlix.ans");
    std::erase(left, "MURMLIX.DAT");
    return left;
  }
  static void remove_all_but_the_data_file() {
    for (const std::string& name : entries()) {
      if (name != "MURMLIX.DAT") fs::remove(name);
    }
  }
  static Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }
};

Outcome run_operation(const BoardOperation& operation) {
  Command command;
  command.argv = operation.argv;
  command.directory = fs::current_path();
  command.environment_changes = {"LC_ALL=C", "MURMLIX_COM1=/nonexistent/com1"};
  command.input = operation.keys;
  return run_command(command);
}

TEST_F(LeftoverTemporariesE2eTest, EachReplacementReclaimsTheLeftoversOfItsOutput) {
  for (const BoardOperation& operation : operations_writing()) {
    for (const BoardFile& output : kBoardFiles) {
      if (!output.replaced || !(operation.writes & output.file)) continue;
      const std::string name(output.name);
      SCOPED_TRACE(operation.name + ", " + name);
      remove_all_but_the_data_file();
      // Two writers at once killed: the next writer takes the first name, and one writer in a
      // few clears the second.
      leftover(name, 0);
      const std::string second = leftover(name, 1);
      // Another output's leftover waits for a replacement of that output.
      Names expected = {"MURMLIX.DAT", name};
      for (const BoardFile& other : kBoardFiles) {
        if (other.replaced && !(operation.writes & other.file)) {
          expected.push_back(leftover(std::string(other.name), 0));
        }
      }
      EXPECT_EQ(run_operation(operation).exit_status, 0);
      EXPECT_FALSE(fs::exists("." + name + ".0"));
      for (int runs = 1; runs < 100 && fs::exists(second); ++runs) run_operation(operation);
      EXPECT_EQ(entries(), sorted(expected));
    }
  }
}

TEST_F(LeftoverTemporariesE2eTest, TheSysopsRunsRemoveEveryLeftoverAlsoOfEarlierVersions) {
  for (const char* option : {"N", "A"}) {
    SCOPED_TRACE(option);
    remove_all_but_the_data_file();
    write_file("MURMLIX.DAT", data_file_bytes("1", {"the only rumor"}));
    for (const std::string output : {"murmlix.ans", "murmlixs.ans"}) {
      earlier_leftover(output, ended_process());
      leftover(output, 3);  // above names no writer comes to while few run at once
    }
    // A process runs with this id: an earlier version's writer between its close and rename.
    const std::string running = earlier_leftover("murmlix.ans", getpid());
    run_murmlix({{option}});
    EXPECT_EQ(entries(), sorted({running, "MURMLIX.DAT"}));
  }
}

TEST_F(LeftoverTemporariesE2eTest, ATemporaryOfAWriterStillAtWorkStays) {
  // Locked as a writer holds it, in another process-id namespace or on another machine too.
  const std::string locked = leftover("murmlix.ans", 0);
  const int fd = open(locked.c_str(), O_WRONLY);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  // Written just now: a writer's that has not taken its lock yet.
  const std::string fresh = ".murmlix.ans.1";
  write_file(fresh, "a new rumor");

  for (const char* option : {"R", "N"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(run_murmlix({{option}}).exit_status, 0);
    EXPECT_EQ(read_file(locked), "half a rumor");
    Names left = entries();
    std::erase(left, "murmlix.ans");
    EXPECT_EQ(left, sorted({locked, fresh, "MURMLIX.DAT"}));
  }
  close(fd);
}

TEST_F(LeftoverTemporariesE2eTest, AListingKilledHalfWayIsCleanedUpByTheNextOne) {
  // 2^24 rumors past the end of the file: a listing of 160 MB, killed long before its end.
  write_file("MURMLIX.DAT", data_file_bytes("16777216", {}));
  const pid_t listing = start({MURMLIX_PATH, "L"});
  for (int waited_ms = 0; waited_ms < 5000 && entries().size() < 2; waited_ms += 5) usleep(5000);
  usleep(50'000);
  kill(listing, SIGKILL);
  waitpid(listing, nullptr, 0);
  ASSERT_EQ(entries().size(), 2u) << "the killed listing left its temporary";
  written_a_minute_ago(".murmlixs.ans.0");  // the next listing comes later

  write_file("MURMLIX.DAT", data_file_bytes("1", {"the only rumor"}));
  EXPECT_EQ(run_murmlix({{"L"}}).exit_status, 0);
  EXPECT_EQ(entries(), (Names{"MURMLIX.DAT", "murmlixs.ans"}));
}

TEST_F(LeftoverTemporariesE2eTest, ARunEndedBySigtermLeavesNoTemporary) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_us(0, 1500);
  for (int run = 0; run < 200; ++run) {
    const pid_t brisko = start({BRISKO_PATH});
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(brisko, SIGTERM);
    waitpid(brisko, nullptr, 0);
    for (const std::string& name : entries()) {
      ASSERT_TRUE(name == "MURMLIX.DAT" || name == "murmlix.ans") << name << " after run " << run;
    }
  }
}

TEST_F(LeftoverTemporariesE2eTest, WritersKilledAnywhereLeaveFilesTheNextRunsReclaim) {
  // Kills spread over a whole run, however long a run of this build takes.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_brisko({}).exit_status, 0);
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  std::mt19937 random(54321);
  std::uniform_int_distribution<int> delay_us(0, static_cast<int>(run_us.count()));
  int killed_with_temporary = 0;
  // A slow build's temporary lives for a small part of its run: more runs until one is hit.
  for (int run = 0; run < 1000 && (run < 300 || killed_with_temporary == 0); ++run) {
    const pid_t brisko = start({BRISKO_PATH});
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(brisko, SIGKILL);
    waitpid(brisko, nullptr, 0);
    const Names left = left_by_killed_writers();
    // Each killed writer took the first name free: none is reclaimed within seconds.
    Names expected;
    for (std::size_t k = 0; k < left.size(); ++k) {
      expected.push_back(".murmlix.ans." + std::to_string(k));
    }
    ASSERT_EQ(left, sorted(expected)) << "after run " << run;
    killed_with_temporary = static_cast<int>(left.size());
    // Kept as young as a writer's that has yet to take its lock, however long the runs take.
    for (const std::string& name : left)
      fs::last_write_time(name, fs::file_time_type::clock::now());
  }
  EXPECT_GT(killed_with_temporary, 0) << "no run was killed with its temporary: shows nothing";
  // The leftovers grow old enough to reclaim: their writers are long gone.
  for (const std::string& name : left_by_killed_writers()) written_a_minute_ago(name);
  for (int run = 0; run == 0 || (run < 200 && entries().size() > 2); ++run) {
    ASSERT_EQ(run_brisko({}).exit_status, 0);
  }
  EXPECT_EQ(entries(), (Names{"MURMLIX.DAT", "murmlix.ans"}));
}

}  // namespace
}  // namespace murmlix::test
