#include "platform/file_lookup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/replaced_file.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

using FileLookupTest = test::ScratchDirectory;

std::string content_of(const FoundFile& file) {
  OpenedFile opened = open_regular(file, O_RDONLY);
  char bytes[16];
  ssize_t n = ::read(opened.fd.get(), bytes, sizeof bytes);
  return std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST_F(FileLookupTest, PrefersTheExactSpellingThenAnyCaseElseTheNameAsAsked) {
  write_file("RUMORS.TXT", "upper");
  write_file("rumors.txt", "lower");
  write_file("murmlix.dat", "x");
  EXPECT_EQ(content_of(find_file(".", "rumors.txt")), "lower");
  EXPECT_EQ(find_file(".", "MURMLIX.DAT").path, "murmlix.dat");
  FoundFile missing = find_file(".", "New.Dat");
  EXPECT_EQ(missing.path, "New.Dat");
  EXPECT_FALSE(missing.status);
  ASSERT_TRUE(open_regular(missing, O_WRONLY | O_CREAT).fd.valid());
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"New.Dat", "RUMORS.TXT", "murmlix.dat", "rumors.txt"}));
}

// In a directory other than the current one the name is matched and its links followed there.
TEST_F(FileLookupTest, ANameOfTheBoardsDirectoryIsMatchedAndFollowedThere) {
  fs::create_directory("board");
  write_file("board/rumors.txt", "lower");
  write_file("board/Mixed.Dat", "mixed");
  fs::create_symlink("rumors.txt", "board/LINK.TXT");
  write_file("rumors.txt", "not the board's");
  EXPECT_EQ(find_file("board", "RUMORS.TXT").path, "board/rumors.txt");
  EXPECT_EQ(find_file("board", "MIXED.dat").path, "board/Mixed.Dat");
  EXPECT_EQ(find_file("board/", "link.txt").path, "board/rumors.txt");
  EXPECT_EQ(content_of(find_file("board", "link.txt")), "lower");
  FoundFile missing = find_file("board", "New.Dat");
  EXPECT_EQ(missing.path, "board/New.Dat");
  EXPECT_FALSE(missing.status);
}

// Another machine renamed a new version over it, or removed it: the caller looks again.
TEST_F(FileLookupTest, AFileGoneSinceItWasFoundIsReportedReplaced) {
  write_file("murmlix.ans", "old");
  const FoundFile found = find_file(".", "murmlix.ans");
  fs::remove("murmlix.ans");
  try {
    open_regular(found, O_RDONLY);
    ADD_FAILURE() << "opened a file that is gone";
  } catch (const FileReplaced& replaced) {
    EXPECT_EQ(replaced.code(), ErrorCode::kPathFileAccessError);
  }
  EXPECT_TRUE(open_regular(found, O_RDWR | O_CREAT).fd.valid()) << "a creating open makes it";
}

// Where a lookup may be a round trip to a server, the file found is opened through the handle
// the lookup left, not by name again: tmpfs has no device of its own either, as FUSE has not.
// Without a descriptor to spare for the handle and the open, the name serves.
TEST_F(FileLookupTest, WithoutADeviceOfItsOwnTheFileFoundIsOpenedThroughItsHandle) {
  const fs::path shm = "/dev/shm";
  struct stat status;
  if (::stat(shm.c_str(), &status) != 0 || major(status.st_dev) != 0) {
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  }
  char pattern[] = "/dev/shm/file_lookup_test.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path directory = pattern;
  write_file((directory / "murmlix.ans").string(), "found");
  const FoundFile found = find_file(directory.string(), "murmlix.ans");
  write_file((directory / "newer").string(), "newer");
  fs::rename(directory / "newer", directory / "murmlix.ans");
  EXPECT_EQ(content_of(found), "found") << "opened by name again";

  // The handle takes the lowest free descriptor: with the limit just above it, the open
  // through it finds none to spare.
  const FoundFile held = find_file(directory.string(), "murmlix.ans");
  ASSERT_TRUE(held.handle && held.handle->valid());
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit tight = before;
  tight.rlim_cur = static_cast<rlim_t>(held.handle->get()) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::string content;
  try {
    content = content_of(held);
  } catch (const Failure&) {
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(content, "newer");
  fs::remove_all(directory);
}

TEST_F(FileLookupTest, FollowsOwnLinksToTheFinalTargetAsSpelled) {
  fs::create_directory("display");
  write_file("display/target", "shown");
  fs::create_symlink("display/target", "middle");
  fs::create_symlink("middle", "murmlix.ans");
  FoundFile found = find_file(".", "MURMLIX.ANS");
  EXPECT_EQ(found.path, "display/target");
  EXPECT_EQ(content_of(found), "shown");

  fs::create_symlink("display/not-yet", "dangling");
  EXPECT_EQ(find_file(".", "dangling").path, "display/not-yet");
  fs::create_symlink("loop", "loop");
  EXPECT_EQ(test::raised_code([] { find_file(".", "loop"); }), ErrorCode::kPathFileAccessError);
}

TEST_F(FileLookupTest, RefusesALinkOwnedByAnotherUserUnlessItOwnsTheDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  write_file("secret", "root's");
  fs::create_symlink("secret", "planted");
  ASSERT_EQ(::lchown("planted", kOtherUser, kOtherUser), 0);
  EXPECT_EQ(test::raised_code([] { find_file(".", "planted"); }), ErrorCode::kPathFileAccessError);

  // The user who owns the directory may point its own names anywhere, as in a sticky directory.
  ASSERT_EQ(::chown(".", kOtherUser, kOtherUser), 0);
  EXPECT_EQ(find_file(".", "planted").path, "secret");
}

TEST_F(FileLookupTest, OpensOnlyARegularFileWithoutBlocking) {
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  fs::create_directory("directory");
  fs::create_symlink("/dev/null", "device");
  for (const char* name : {"fifo", "directory", "device"}) {
    SCOPED_TRACE(name);
    FoundFile found = find_file(".", name);
    ASSERT_TRUE(found.status);
    EXPECT_EQ(test::raised_code([&] { open_regular(found, O_RDONLY); }),
              ErrorCode::kPathFileAccessError);
  }
}

TEST_F(FileLookupTest, RefusesAFifoOrALinkPutInPlaceOfTheFileFound) {
  write_file("MURMLIX.DAT", "");
  const FoundFile found = find_file(".", "MURMLIX.DAT");
  fs::remove("MURMLIX.DAT");
  ASSERT_EQ(::mkfifo("MURMLIX.DAT", 0666), 0);
  EXPECT_EQ(test::raised_code([&] { open_regular(found, O_RDONLY | O_CREAT); }),
            ErrorCode::kPathFileAccessError);
  fs::remove("MURMLIX.DAT");
  fs::create_symlink("elsewhere", "MURMLIX.DAT");
  EXPECT_EQ(test::raised_code([&] { open_regular(found, O_RDWR | O_CREAT); }),
            ErrorCode::kPathFileAccessError);
  EXPECT_FALSE(fs::exists("elsewhere")) << "nothing is created through the link";
}

TEST_F(FileLookupTest, CreatesAFileThatWentSinceItWasFound) {
  write_file("MURMLIX.DAT", "old");
  const FoundFile found = find_file(".", "MURMLIX.DAT");
  fs::remove("MURMLIX.DAT");
  EXPECT_TRUE(open_regular(found, O_RDONLY | O_CREAT).fd.valid());
  EXPECT_EQ(read_file("MURMLIX.DAT"), "");
}

}  // namespace
}  // namespace murmlix
