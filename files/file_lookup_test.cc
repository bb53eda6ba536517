#include "files/file_lookup.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "files/replaced_file.h"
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

// Labels: root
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

// Whether an open was reported for watch of inotify since the last call; other watches' events,
// such as the end of one whose file was removed, are let go.
bool opened_since(int inotify, int watch) {
  bool opened = false;
  alignas(inotify_event) char events[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (ssize_t n; (n = ::read(inotify, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      opened = opened || (event->wd == watch && (event->mask & IN_OPEN) != 0);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opened;
}

// Whether the kernel refuses, unopened, to open anything but a regular file when asked to
// (openat2's OPENAT2_REGULAR, Linux 7.2): without, a local disk's open by name has a window.
bool kernel_opens_only_regular_files() {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | (std::uint64_t{1} << 32);
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/dev/null", &how, sizeof how);
  if (fd >= 0) ::close(static_cast<int>(fd));
  return fd < 0 && errno == 134;  // EFTYPE
}

// A FIFO or a device put under the name between the lookup and the open is never opened: a
// device's open can have effects of its own (a tape rewinds, a modem line rises). Where the file
// system has a device of its own the name is refused; on tmpfs, which has none, as FUSE has not,
// the file found is opened, which stays under another name or was removed.
TEST_F(FileLookupTest, NothingPutUnderTheNameSinceTheLookupIsOpened) {
  std::vector<std::string> directories;
  if (kernel_opens_only_regular_files()) directories.emplace_back(".");
  char shm[] = "/dev/shm/file_lookup_test.XXXXXX";
  const bool on_tmpfs = ::mkdtemp(shm) != nullptr;
  if (on_tmpfs) directories.emplace_back(shm);
  if (directories.empty()) GTEST_SKIP() << "a kernel before 7.2 and no tmpfs at /dev/shm";
  // One for the whole test: closing one waits for the kernel to let go of its watches.
  UniqueFd opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(opens.valid());
  for (const std::string& directory : directories) {
    struct stat holder;
    ASSERT_EQ(::stat(directory.c_str(), &holder), 0);
    const std::string expected = major(holder.st_dev) == 0 ? "found" : "refused";
    for (const bool device : {false, true}) {
      if (device && ::geteuid() != 0) continue;  // only root makes device nodes
      for (const bool kept : {true, false}) {
        for (const int flags : {O_RDONLY, O_RDWR | O_CREAT}) {
          SCOPED_TRACE(directory + (device ? ": device" : ": FIFO") +
                       (kept ? ", found file kept" : ", found file removed") +
                       ((flags & O_CREAT) != 0 ? ", creating" : ""));
          const std::string name = directory + "/MURMLIX.DAT";
          const std::string other = directory + "/kept";
          write_file(name, "found");
          const FoundFile found = find_file(directory, "MURMLIX.DAT");
          ASSERT_EQ(kept ? ::rename(name.c_str(), other.c_str()) : ::unlink(name.c_str()), 0);
          // A copy of /dev/null: harmless to open, should the test fail.
          ASSERT_EQ(device ? ::mknod(name.c_str(), S_IFCHR | 0666, ::makedev(1, 3))
                           : ::mkfifo(name.c_str(), 0666),
                    0);
          const int watch = ::inotify_add_watch(opens.get(), name.c_str(), IN_OPEN);
          ASSERT_GE(watch, 0);

          std::string outcome;
          try {
            OpenedFile opened = open_regular(found, flags);
            char bytes[16];
            const ssize_t n = ::read(opened.fd.get(), bytes, sizeof bytes);
            outcome.assign(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
          } catch (const FileReplaced&) {
            outcome = "replaced";
          } catch (const Failure& failure) {
            outcome = failure.code() == ErrorCode::kPathFileAccessError ? "refused" : "failed";
          }
          EXPECT_FALSE(opened_since(opens.get(), watch)) << "opened, then " << outcome;
          EXPECT_EQ(outcome, expected);
          fs::remove(name);
          fs::remove(other);
        }
      }
    }
  }
  if (on_tmpfs) fs::remove_all(shm);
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
