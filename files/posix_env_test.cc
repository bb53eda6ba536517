/*
 * Checks PosixEnv against real files: which opens may coexist, what a missing, read-only or
 * misspelled name leads to, and what a replacement or a failed write leaves behind. Locks are
 * tried between two processes as well as between two opens of one process. Failures are compared
 * as error codes, with nullopt for success, and the directory's entries are compared too, so stray
 * files show. Lifetimes matter here, since an open file goes on refusing others until its object
 * is destroyed.
 */
#include "files/posix_env.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/posix_test_env.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using PosixEnvTest = test::ScratchDirectory;

// kReader lets in other readers but no writer, kWriter other writers but no reader, and kCompat
// shares with nobody. The last two open the file for writing as well as reading.
constexpr FileMode kReader = FileMode::kReadDenyWrite;
constexpr FileMode kWriter = FileMode::kWriteDenyRead;
constexpr FileMode kCompat = FileMode::kReadWriteCompat;

// The opened file is dropped inside the lambda, so a successful probe leaves no lock behind for
// the next one.
std::optional<ErrorCode> open_code(const std::string& name, FileMode mode) {
  return test::raised_code([&] { test::posix_env().open_shared(name, mode); });
}

std::string read_all(RandomFile& file, std::size_t size = 100) {
  std::string bytes(size, '\0');
  bytes.resize(file.read_at(0, bytes.data(), bytes.size()));
  return bytes;
}

TEST_F(PosixEnvTest, SharingModeHoldsAgainstAnotherProcessUntilItExits) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);  // so the parent closing its end is seen as the end of the pipe
    auto held = test::posix_env().open_shared("SHARED.DAT", kReader);
    char byte = 0;
    bool signalled = ::write(ready[1], &byte, 1) == 1;
    // Blocks until the parent closes its end, which keeps the lock in place while the parent
    // probes. End of pipe reads as 0.
    bool released = ::read(release[0], &byte, 1) == 0;  // parent closed its end
    ::_exit(signalled && released ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(open_code("SHARED.DAT", kWriter), ErrorCode::kPermissionDenied);
  EXPECT_EQ(open_code("SHARED.DAT", kReader), std::nullopt);
  ::close(release[1]);
  int status = 0;
  // The child leaves by _exit, so no destructor unlocks the file: the kernel drops the lock with
  // the process, and after waitpid a writer must get in.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(open_code("SHARED.DAT", kWriter), std::nullopt);
  ::close(ready[0]);
}

TEST_F(PosixEnvTest, EveryModeCreatesAMissingFileEmptyUnderTheUmask) {
  mode_t saved_umask = ::umask(027);
  const FileMode modes[] = {kReader, kWriter, kCompat};
  for (FileMode mode : modes) {
    std::string name = "NEW" + std::to_string(static_cast<int>(mode)) + ".DAT";
    test::posix_env().open_shared(name, mode);
    struct stat status;
    ASSERT_EQ(::stat(name.c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_size, 0) << name;
    EXPECT_EQ(status.st_mode & 0777, 0640u) << name;
  }
  ::umask(saved_umask);
}

TEST_F(PosixEnvTest, MatchesAnExistingFileWhateverTheCase) {
  write_file("murmlix.dat", "hello");
  auto reader = test::posix_env().open_shared("MURMLIX.DAT", kReader);
  EXPECT_EQ(read_all(*reader), "hello");
  // Without this the writer below would be refused by the reader still open.
  reader.reset();
  // Only the first byte is written. The other four staying shows that opening for writing does not
  // empty the file.
  test::posix_env().open_shared("Murmlix.Dat", kWriter)->write_at(0, "J");
  EXPECT_EQ(read_file("murmlix.dat"), "Jello");
  EXPECT_EQ(entries(), std::vector<std::string>{"murmlix.dat"});
}

TEST_F(PosixEnvTest, ReadOnlyFileIsRefusedForWritingButReadable) {
  write_file("RO.DAT", "abc");
  ASSERT_EQ(::chmod("RO.DAT", 0444), 0);
  // The permission bits decide even for root, whom the kernel would let write, because the open
  // checks the mode bits itself.
  EXPECT_EQ(open_code("RO.DAT", kWriter), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(open_code("RO.DAT", kCompat), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(read_all(*test::posix_env().open_shared("RO.DAT", kReader)), "abc");
}

TEST_F(PosixEnvTest, DirectoryIsRefusedInEveryMode) {
  ASSERT_EQ(::mkdir("DIR.DAT", 0777), 0);
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    EXPECT_EQ(open_code("dir.dat", mode), ErrorCode::kPathFileAccessError)
        << static_cast<int>(mode);
  }
}

std::optional<ErrorCode> replace_code(const std::string& name) {
  return test::raised_code([&] {
    auto replacement = test::posix_env().replace_shared(name);
    replacement->write("new");
    replacement->commit();
  });
}

TEST_F(PosixEnvTest, ReplacesASharedFileOnlyWhereDosWouldDeleteIt) {
  // Unlike replace_output, replace_shared creates nothing under a missing name, just as there
  // would be nothing to delete.
  EXPECT_EQ(replace_code("MISSING.DAT"), ErrorCode::kFileNotFound);

  ASSERT_EQ(::mkdir("DIR.DAT", 0777), 0);
  EXPECT_EQ(replace_code("DIR.DAT"), ErrorCode::kPathFileAccessError);

  write_file("RO.DAT", "old");
  ASSERT_EQ(::chmod("RO.DAT", 0444), 0);
  EXPECT_EQ(replace_code("RO.DAT"), ErrorCode::kPathFileAccessError);

  write_file("held.dat", "old");
  // A replacement needs a write lock on both marker bytes, so even a reader stands in its way.
  // Each holder is gone before the next mode is tried.
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    auto held = test::posix_env().open_shared("HELD.DAT", mode);
    EXPECT_EQ(replace_code("HELD.DAT"), ErrorCode::kPermissionDenied) << static_cast<int>(mode);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"DIR.DAT", "RO.DAT", "held.dat"}));
  EXPECT_EQ(read_file("RO.DAT"), "old");
  EXPECT_EQ(read_file("held.dat"), "old");

  EXPECT_EQ(replace_code("HELD.DAT"), std::nullopt);
  EXPECT_EQ(entries(), (std::vector<std::string>{"DIR.DAT", "RO.DAT", "held.dat"}));
  EXPECT_EQ(read_file("held.dat"), "new");
}

// Nobody is shut out while the new version is written; whoever holds the file when it is to be
// renamed keeps it, and the new version goes.
TEST_F(PosixEnvTest, AReplacementIsRefusedAtCommitByWhoeverHoldsTheFileThen) {
  write_file("DATA.DAT", "old");
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto replacement = test::posix_env().replace_shared("DATA.DAT");
    replacement->write("new");
    // Opening succeeds although a replacement is under way, since the hold taken by replace_shared
    // was let go before it returned. Commit must then meet this new holder.
    auto holder = test::posix_env().open_shared("DATA.DAT", mode);
    EXPECT_EQ(test::raised_code([&] { replacement->commit(); }), ErrorCode::kPermissionDenied);
    EXPECT_EQ(read_all(*holder), "old");
  }
  {
    auto replacement = test::posix_env().replace_shared("DATA.DAT");
    replacement->write("new");
    // The file turns read-only after replace_shared has accepted it, so only the second check,
    // made within commit, can refuse.
    ASSERT_EQ(::chmod("DATA.DAT", 0444), 0);
    EXPECT_EQ(test::raised_code([&] { replacement->commit(); }), ErrorCode::kPathFileAccessError);
    ASSERT_EQ(::chmod("DATA.DAT", 0644), 0);
  }
  EXPECT_EQ(read_file("DATA.DAT"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"DATA.DAT"});

  std::ifstream opened_before("DATA.DAT", std::ios::binary);
  auto replacement = test::posix_env().replace_shared("DATA.DAT");
  replacement->write("new");
  // This reader is a temporary object, closed at the end of the statement. Kept in a variable, it
  // would make the commit below fail.
  EXPECT_EQ(read_all(*test::posix_env().open_shared("DATA.DAT", kReader)), "old");
  replacement->commit();
  EXPECT_EQ(read_file("DATA.DAT"), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened_before), {}), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"DATA.DAT"});
}

TEST_F(PosixEnvTest, AReplacementKeepsThePermissionsOwnerAndTheLinkToTheFile) {
  ASSERT_EQ(::mkdir("shared", 0777), 0);
  write_file("shared/DATA.DAT", "old");
  ASSERT_EQ(::chmod("shared/DATA.DAT", 0604), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("shared/DATA.DAT", 4321, 4322), 0);
  }
  // The link has the name of its target, so the replacement must land in shared and leave the link
  // standing at the top.
  ASSERT_EQ(::symlink("shared/DATA.DAT", "DATA.DAT"), 0);
  mode_t saved_umask = ::umask(027);
  EXPECT_EQ(replace_code("data.dat"), std::nullopt);
  ::umask(saved_umask);

  struct stat status;
  // lstat looks at the link itself; the stat further down follows it to the new file.
  ASSERT_EQ(::lstat("DATA.DAT", &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(read_file("shared/DATA.DAT"), "new");
  EXPECT_EQ(entries("shared"), std::vector<std::string>{"DATA.DAT"});
  ASSERT_EQ(::stat("shared/DATA.DAT", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
  }
}

TEST_F(PosixEnvTest, ADirectoryWithoutAWriteBitGetsNoNewFileAndLosesNone) {
  ASSERT_EQ(::mkdir("ro", 0777), 0);
  write_file("ro/DATA.DAT", "abc");
  ASSERT_EQ(::chmod("ro", 0555), 0);  // root could still create and delete in it
  // Reading is refused as well, because each of these modes would have to create the missing file
  // in the directory.
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    EXPECT_EQ(open_code("ro/NEW.DAT", mode), ErrorCode::kPathFileAccessError)
        << static_cast<int>(mode);
  }
  EXPECT_EQ(replace_code("ro/DATA.DAT"), ErrorCode::kPathFileAccessError);
  // Writing a file that is there changes no entry of the directory.
  test::posix_env().open_shared("ro/DATA.DAT", kWriter)->write_at(0, "X");
  ASSERT_EQ(::chmod("ro", 0755), 0);
  EXPECT_EQ(entries("ro"), std::vector<std::string>{"DATA.DAT"});
  EXPECT_EQ(read_file("ro/DATA.DAT"), "Xbc");
}

// The programs ignore SIGXFSZ, so a file-size limit cuts a write short as a full disk would.
TEST_F(PosixEnvTest, AWriteCutShortLeavesTheFileAsItWas) {
  const std::string long_file(200, 'o'), short_file(100, 'o');
  write_file("LONG.DAT", long_file);
  write_file("SHORT.DAT", short_file);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{150, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
    // Writes 60 bytes that cross the 150-byte limit. The kernel takes those that fit and fails the
    // next call, after which write_at has to undo the part already written.
    auto cut_short = [](const char* name, std::uint64_t offset) {
      auto file = test::posix_env().open_shared(name, kWriter);
      return test::raised_code([&] { file->write_at(offset, std::string(60, 'n')); }) ==
             ErrorCode::kDiskFull;
    };
    // At 120 in the 200-byte file 30 bytes fit, and the old 30 are put back without a change of
    // length. At 95 in the 100-byte file 55 fit; 5 old bytes return and the file is cut back to
    // 100. At 120 in that file 30 fit, no old bytes exist there, and cutting back to 100 removes
    // both the new bytes and the gap.
    bool all_cut = cut_short("LONG.DAT", 120) &&  // over old bytes
                   cut_short("SHORT.DAT", 95) &&  // over old bytes and past the end
                   cut_short("SHORT.DAT", 120);   // past a gap after the end
    ::_exit(all_cut ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(read_file("LONG.DAT"), long_file);
  EXPECT_EQ(read_file("SHORT.DAT"), short_file);
}

// Every file operation finds, creates and replaces its names in the directory the Env was given,
// and nothing reaches the current one.
TEST_F(PosixEnvTest, TheFilesAreThoseOfTheBoardsDirectory) {
  std::filesystem::create_directory("board");
  write_file("board/murmlix.dat", "old");
  // Differs from the board's file only in case, so a lookup in the wrong directory would find it
  // and show in the contents.
  write_file("MURMLIX.DAT", "not the board's");
  PosixEnv env("board");
  EXPECT_EQ(read_all(*env.open_shared("MURMLIX.DAT", kReader)), "old");
  env.open_shared("NEW.DAT", kWriter);
  std::unique_ptr<OutputFile> shared = env.replace_shared("Murmlix.Dat");
  shared->write("new");
  shared->commit();
  std::unique_ptr<OutputFile> output = env.replace_output("murmlix.ans");
  output->write("rumor");
  output->commit();
  // Run after the commit, the sweep must spare the finished file, which the checks below still
  // expect.
  env.remove_leftovers_of("murmlix.ans");
  EXPECT_EQ(read_file("board/murmlix.dat"), "new");
  EXPECT_EQ(read_file("board/murmlix.ans"), "rumor");
  EXPECT_EQ(entries("board"), (std::vector<std::string>{"NEW.DAT", "murmlix.ans", "murmlix.dat"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"MURMLIX.DAT", "board"}));
  EXPECT_EQ(read_file("MURMLIX.DAT"), "not the board's");
}

TEST_F(PosixEnvTest, TimeOfDayIsWithinTheDay) {
  Single now = test::posix_env().seconds_since_midnight();
  // A day has 86,400 seconds, so midnight is 0 and 86,400 itself is out of range.
  EXPECT_GE(now, 0.0f);
  EXPECT_LT(now, 86400.0f);
}

}  // namespace
}  // namespace murmlix
