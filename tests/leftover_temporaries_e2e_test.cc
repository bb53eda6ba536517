// A run killed while it writes an output leaves the hidden temporary it was writing; the next
// replacement of that output removes it, and never the temporary of a writer still at work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

  // A temporary as a writer with that process id leaves it.
  static std::string leftover(const std::string& output, pid_t writer) {
    const std::string name = "." + output + "." + std::to_string(writer) + ".0";
    write_file(name, "half a rumor");
    return name;
  }
};

TEST_F(LeftoverTemporariesE2eTest, EachReplacementRemovesTheLeftoversOfItsOutput) {
  for (const BoardOperation& operation : operations_writing()) {
    SCOPED_TRACE(operation.name);
    for (const std::string& name : entries()) {
      if (name != "MURMLIX.DAT") fs::remove(name);
    }
    // Another output's leftovers wait for a replacement of that output.
    Names expected = {"MURMLIX.DAT"};
    for (const BoardFile& output : kBoardFiles) {
      if (!output.replaced) continue;
      const std::string name(output.name);
      const Names leftovers = {leftover(name, ended_process()), leftover(name, ended_process())};
      if (operation.writes & output.file) {
        expected.push_back(name);
      } else {
        expected.insert(expected.end(), leftovers.begin(), leftovers.end());
      }
    }
    Command command;
    command.argv = operation.argv;
    command.directory = fs::current_path();
    command.environment_changes = {"LC_ALL=C", "MURMLIX_COM1=/nonexistent/com1"};
    command.input = operation.keys;
    EXPECT_EQ(run_command(command).exit_status, 0);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
  }
}

TEST_F(LeftoverTemporariesE2eTest, ATemporaryOfAWriterStillAtWorkStays) {
  // One locked as a writer in another process-id namespace holds it (its id means nothing
  // here), and one of a writer between its close and its rename (its process runs).
  const std::string locked = leftover("murmlix.ans", ended_process());
  const int fd = open(locked.c_str(), O_WRONLY);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  const std::string running = leftover("murmlix.ans", getpid());

  EXPECT_EQ(run_murmlix({{"R"}}).exit_status, 0);
  Names expected = {locked, running, "MURMLIX.DAT", "murmlix.ans"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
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

}  // namespace
}  // namespace murmlix::test
