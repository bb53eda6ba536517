// A board directory that takes no new file while its outputs may be written: one made immutable,
// or root's with the display files given to the node user. The outputs are written in place
// there, exactly as elsewhere, and a read-only output is still refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/brisko_report.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kOldOutput = "\r\nan old rumor";
const std::string kOldListing = "an old listing\r\n";
const std::string kListing =
    std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
    "- Rumor Listing -\r\n\r\nTotal Rumors listed: 1 \r\n 1 - the only rumor\r\n";

struct Writer {
  std::string name;
  std::vector<std::string> argv;
  std::string output;
  std::string written;  // the output's bytes afterwards
  bool brisko = false;
};

const std::vector<Writer> kWriters = {
    {"R", {MURMLIX_PATH, "R"}, "murmlix.ans", "\r\nthe only rumor"},
    {"brisko", {BRISKO_PATH}, "murmlix.ans", "\r\nthe only rumor", true},
    {"L", {MURMLIX_PATH, "L"}, "murmlixs.ans", kListing},
};

// Sets or clears the directory's immutable flag; false where the file system has none.
bool set_immutable(const fs::path& directory, bool immutable) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Runs a shell command, true when it succeeded.
bool shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NoNewEntriesE2eTest : public ScratchDirectory {
 protected:
  void TearDown() override {
    if (!board_.empty()) set_immutable(board_, false);
    if (mounted_) shell("umount -l " + (fs::current_path() / "ext4").string());
    ScratchDirectory::TearDown();
  }

  // The board's files in a new directory, writable by the node user (nobody when run_as_nobody).
  fs::path make_board(const std::string& name, bool owned_by_nobody, const fs::path& parent) {
    const fs::path board = parent / name;
    fs::create_directory(board);
    write_bytes(board / "MURMLIX.DAT", data_file_bytes("1", {"the only rumor"}));
    write_bytes(board / "murmlix.ans", kOldOutput);
    write_bytes(board / "murmlixs.ans", kOldListing);
    for (const char* file : {"MURMLIX.DAT", "murmlix.ans", "murmlixs.ans"}) {
      if (owned_by_nobody) {
        EXPECT_EQ(chown((board / file).c_str(), kNobody, kNobody), 0);
      }
    }
    return board;
  }

  // A directory whose immutable flag can be set: the scratch one, else an ext4 image's.
  fs::path immutable_capable() {
    const fs::path here = fs::current_path();
    if (set_immutable(here, false)) return here;
    const fs::path mount_point = here / "ext4";
    fs::create_directory(mount_point);
    const std::string image = (here / "ext4.img").string();
    mounted_ = shell("truncate -s 8M " + image + " && mkfs.ext4 -q " + image +
                     " && mount -o loop " + image + " " + mount_point.string() + " 2>/dev/null");
    if (mounted_ && set_immutable(mount_point, false)) return mount_point;
    return {};
  }

  static void write_bytes(const fs::path& path, const std::string& bytes) {
    write_file(path.string(), bytes);
  }

  static Outcome run_in(const fs::path& board, const Writer& writer, bool as_nobody) {
    Command command;
    if (as_nobody) {
      command.argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.argv.insert(command.argv.end(), writer.argv.begin(), writer.argv.end());
    command.directory = board;
    command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
    return run_command(command);
  }

  // What each writer must leave: its output written over in place, then refused once read-only.
  static void expect_written_in_place_and_read_only_refused(const fs::path& board, bool as_nobody) {
    for (const Writer& writer : kWriters) {
      SCOPED_TRACE(writer.name);
      const std::vector<std::string> before = entries(board.string());
      const Outcome written = run_in(board, writer, as_nobody);
      EXPECT_EQ(written.exit_status, 0);
      EXPECT_EQ(written.out.find(kMainHandlerLine), std::string::npos) << written.out;
      EXPECT_FALSE(is_brisko_report(written.out, "Path/File access error")) << written.out;
      EXPECT_EQ(read_file((board / writer.output).string()), writer.written);
      EXPECT_EQ(entries(board.string()), before);

      const std::string other = writer.output == "murmlix.ans" ? kOldOutput : kOldListing;
      write_file((board / writer.output).string(), other);
      fs::permissions(board / writer.output,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      const Outcome refused = run_in(board, writer, as_nobody);
      if (writer.brisko) {
        EXPECT_TRUE(is_brisko_report(refused.out, "Path/File access error")) << refused.out;
      } else {
        EXPECT_EQ(refused.out, std::string(kMainHandlerLine) + "\n");
      }
      EXPECT_EQ(read_file((board / writer.output).string()), other);
      fs::permissions(board / writer.output, fs::perms::owner_write, fs::perm_options::add);
    }
  }

  fs::path board_;  // immutable until the teardown
  bool mounted_ = false;
};

// Labels: root
TEST_F(NoNewEntriesE2eTest, AnImmutableDirectorysOutputsAreWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "setting the immutable flag needs root";
  const fs::path parent = immutable_capable();
  if (parent.empty()) GTEST_SKIP() << "no file system here keeps an immutable flag";
  board_ = make_board("board", /*owned_by_nobody=*/false, parent);
  ASSERT_TRUE(set_immutable(board_, true));
  expect_written_in_place_and_read_only_refused(board_, /*as_nobody=*/false);
}

// Labels: root
TEST_F(NoNewEntriesE2eTest, RootsDirectoryWithTheNodeUsersFilesHasThemWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the files to another user needs root";
  fs::permissions(fs::current_path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path board = make_board("board", /*owned_by_nobody=*/true, fs::current_path());
  fs::permissions(board, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  expect_written_in_place_and_read_only_refused(board, /*as_nobody=*/true);
}

// The node user's own directory without any write bit is read-only, as for root: what keeps the
// temporary out must not send the output to be written in place.
TEST_F(NoNewEntriesE2eTest, ANodeUsersReadOnlyDirectoryRefusesTheOutputs) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the files to another user needs root";
  fs::permissions(fs::current_path(), fs::perms::others_exec, fs::perm_options::add);
  const fs::path board = make_board("board", /*owned_by_nobody=*/true, fs::current_path());
  ASSERT_EQ(chown(board.c_str(), kNobody, kNobody), 0);
  fs::permissions(board, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    const Outcome refused = run_in(board, writer, /*as_nobody=*/true);
    if (writer.brisko) {
      EXPECT_TRUE(is_brisko_report(refused.out, "Path/File access error")) << refused.out;
    } else {
      EXPECT_EQ(refused.out, std::string(kMainHandlerLine) + "\n");
    }
    EXPECT_EQ(read_file((board / "murmlix.ans").string()), kOldOutput);
    EXPECT_EQ(read_file((board / "murmlixs.ans").string()), kOldListing);
    EXPECT_EQ(entries(board.string()),
              (std::vector<std::string>{"MURMLIX.DAT", "murmlix.ans", "murmlixs.ans"}));
  }
}

}  // namespace
}  // namespace murmlix::test
