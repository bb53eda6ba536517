// Things other users can leave in a board's directory where the programs expect their files: a
// FIFO, a device, a link to a file of somebody else's. Each run refuses at once through its
// trap and changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/board_operations.h"
#include "tests/brisko_report.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody
const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kSerialHandler = "DEVICE TIMEOUT\nyou are not on-line...\n";
const std::string kData = data_file_bytes("1", {"the only rumor"});

using Operation = BoardOperation;
using Operations = std::vector<Operation>;

// Those that read the data file and write it not.
Operations data_file_readers() {
  Operations readers;
  for (const Operation& operation : operations_opening(kDataFile)) {
    // writes is a set of file bits, so an operation that writes other files but not this one stays
    // in.
    if (!(operation.writes & kDataFile)) readers.push_back(operation);
  }
  return readers;
}

// What the run prints when it refuses; empty: brisko's report.
std::string refusal_of(const Operation& operation) {
  if (operation.name == "brisko") return "";
  return operation.name == "C1" ? kSerialHandler : kHandler;
}

Outcome run_in(const fs::path& directory, const Operation& operation) {
  Command command;
  command.argv = operation.argv;
  command.directory = directory;
  // The serial port is set to a path that does not exist, so the outcome does not hang on the
  // machine's own devices.
  command.environment_changes = {"LC_ALL=C", "MURMLIX_COM1=/nonexistent/com1"};
  command.input = operation.keys;
  command.timeout_ms = 5000;  // a run blocked in an open would wait for ever
  return run_command(command);
}

void expect_refused(const Outcome& outcome, const Operation& operation) {
  EXPECT_FALSE(outcome.timed_out);
  // A refusal exits with 0 as well, so only the text printed tells it from a run that did its
  // work.
  EXPECT_EQ(outcome.exit_status, 0);
  const std::string refused = refusal_of(operation);
  if (refused.empty()) {
    EXPECT_TRUE(is_brisko_report(outcome.out, "Path/File access error")) << outcome.out;
  } else {
    EXPECT_EQ(outcome.out, refused);
  }
}

class BoardDirectoryTest : public ScratchDirectory {
 protected:
  // Every entry below a directory: its type and, for a regular file, its bytes.
  static std::map<std::string, std::string> tree(const fs::path& directory) {
    std::map<std::string, std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      // Looks at the entry itself, not at what a link points to. A link to /dev/zero is thus
      // recorded as a link and never read, which would not end.
      const fs::file_status status = fs::symlink_status(entry.path());
      std::string& shown = result[fs::relative(entry.path(), directory).string()];
      if (fs::is_symlink(status)) {
        shown = "link to " + fs::read_symlink(entry.path()).string();
      } else if (fs::is_regular_file(status)) {
        shown = read_file(entry.path().string());
      } else {
        // A FIFO is recorded by its type number only, since opening it to read would block with no
        // writer.
        shown = "type " + std::to_string(static_cast<int>(status.type()));
      }
    }
    return result;
  }
};

class UnsafeFilesE2eTest : public BoardDirectoryTest {};

// Each case puts one odd entry in an otherwise ordinary directory and runs every operation listed
// for it there. The timeout in run_in turns a run that waits on the FIFO into a failure, and the
// two trees show that nothing was created, replaced or removed.
TEST_F(UnsafeFilesE2eTest, AFifoOrADeviceWhereAFileBelongsIsRefusedWithoutWaiting) {
  struct Case {
    std::string name;
    std::string placed_at;
    std::function<void(const std::string&)> place;
    Operations operations;
  };
  const auto fifo = [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); };
  const auto link_to_fifo = [](const std::string& name) {
    // Leaves two entries, the FIFO and the link to it; the clearing before each run removes both.
    ASSERT_EQ(::mkfifo("pipe", 0666), 0);
    fs::create_symlink("pipe", name);
  };
  const auto device = [](const std::string& name) { fs::create_symlink("/dev/zero", name); };
  const std::string data(kDataFileName);
  std::vector<Case> cases = {
      {"a FIFO", data, fifo, operations_opening(kDataFile)},
      {"a link to a FIFO", data, link_to_fifo, data_file_readers()},
      {"a device", data, device, operations_opening(kDataFile)},
  };
  for (const BoardFile& output : kBoardFiles) {
    // Only files marked as replaced get cases here, each with the operations that write it.
    if (!output.replaced) continue;
    cases.push_back({"a FIFO", std::string(output.name), fifo, operations_writing(output.file)});
    cases.push_back(
        {"a device", std::string(output.name), device, operations_writing(output.file)});
  }
  for (const Case& c : cases) {
    for (const Operation& operation : c.operations) {
      SCOPED_TRACE(c.name + " as " + c.placed_at + ", " + operation.name);
      // Starts afresh for each operation. remove_all takes away a link itself, never its target,
      // so the device behind one is not touched.
      for (const std::string& name : entries()) fs::remove_all(name);
      // With an output file as the odd entry, a good data file is supplied, so that its absence
      // cannot be what causes the refusal.
      if (c.placed_at != data) write_file(data, kData);
      c.place(c.placed_at);
      // Taken after placing, so the planted entry has to survive the run too.
      const auto before = tree(".");
      expect_refused(run_in(".", operation), operation);
      EXPECT_EQ(tree("."), before);
    }
  }
}

// As root in a board directory that another user can write to.
class PlantedLinksE2eTest : public BoardDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    // Giving links to another user needs root. The skip leaves SetUp, and the test body is then
    // not run.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, as the sysop who runs the programs";
    fs::create_directory("board");
    // Mode 1777, as on /tmp: anyone may add entries, but the sticky bit keeps users from removing
    // or renaming those of others. Setting it afterwards makes it independent of the umask.
    fs::permissions("board", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory("private");
    fs::permissions("private", fs::perms::owner_all);
    // A data file too, so that reading it through a link would go unnoticed.
    write_file("private/secret", data_file_bytes("1", {"root's only"}));
    fs::permissions("private/secret", fs::perms::owner_read | fs::perms::owner_write);
  }

  // A link in the board directory as another user would plant it.
  static void plant(const std::string& name, const std::string& target) {
    const std::string path = "board/" + name;
    fs::create_symlink(target, path);
    // lchown changes the owner of the link itself; chown would follow it and change the target, or
    // fail where there is none.
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0);
  }
};

// Labels: root
TEST_F(PlantedLinksE2eTest, ALinkOfAnotherUserIsNeverFollowed) {
  // Absolute, because a link's relative target is resolved from the link's own directory, board.
  const fs::path secret = fs::absolute("private/secret");
  const fs::path elsewhere = fs::absolute("private/created");
  struct Case {
    std::string name;
    std::string target;
    Operations operations;
  };
  const std::string data(kDataFileName);
  std::vector<Case> cases = {
      {data, secret, operations_opening(kDataFile)},
      {data, elsewhere, operations_opening(kDataFile)},
  };
  for (const BoardFile& output : kBoardFiles) {
    if (!output.replaced) continue;
    for (const fs::path& target : {secret, elsewhere}) {
      cases.push_back({std::string(output.name), target, operations_writing(output.file)});
    }
  }
  for (const Case& c : cases) {
    for (const Operation& operation : c.operations) {
      SCOPED_TRACE(c.name + " -> " + c.target + ", " + operation.name);
      // Only the board is cleared; private and its secret stay the same for all runs.
      for (const std::string& name : entries("board")) fs::remove_all("board/" + name);
      if (c.name != data) write_file("board/" + data, kData);
      plant(c.name, c.target);
      // Covers the whole scratch directory, not just the board, so a change to the secret or a new
      // private/created shows up as well.
      const auto before = tree(".");
      expect_refused(run_in("board", operation), operation);
      EXPECT_EQ(tree("."), before);
    }
  }
}

// Labels: root
TEST_F(PlantedLinksE2eTest, TheSysopsOwnLinksAndThoseOfTheDirectorysOwnerAreFollowed) {
  fs::create_directory("display");
  // Made by root, who also runs the program. The target does not exist yet, so the run has to
  // create it through the link.
  fs::create_symlink(fs::absolute("display/murmlix.ans"), "board/murmlix.ans");
  write_file("board/MURMLIX.DAT", kData);
  EXPECT_EQ(run_in("board", board_operation("R")).out, closing_banner() + "\n");
  EXPECT_EQ(read_file("display/murmlix.ans"), "\r\nthe only rumor");
  // The output went through the link and did not take its place.
  EXPECT_TRUE(fs::is_symlink("board/murmlix.ans"));

  // A door's user who owns the board directory may link its own names.
  ASSERT_EQ(::chown("board", kOtherUser, kOtherUser), 0);
  // plant gives the link to kOtherUser, who now owns the board too. The same link in a board owned
  // by root is what the test above expects to be refused.
  plant("murmlixs.ans", fs::absolute("display/murmlixs.ans"));
  EXPECT_EQ(run_in("board", board_operation("L")).out, closing_banner() + "\n");
  EXPECT_TRUE(read_file("display/murmlixs.ans").ends_with(" 1 - the only rumor\r\n"));
}

}  // namespace
}  // namespace murmlix::test
