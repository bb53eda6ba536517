#include "files/temporary_file.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_locks.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class TemporaryFileTest : public test::ScratchDirectory {
 protected:
  // As a writer killed an hour ago leaves it.
  static void age(const std::string& name) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  }
  static void plant_leftover(const std::string& name) {
    write_file(name, "half a rumor");
    age(name);
  }
  static bool exists(const std::string& name) {
    struct stat status;
    return ::lstat(name.c_str(), &status) == 0;
  }
};

// What a reclaimer may find at a temporary's name besides a leftover: looked at, never opened
// (a device may rewind a tape or raise a modem line, a FIFO may block), and passed over.
TEST_F(TemporaryFileTest, ANameHoldingAnythingButARegularFileIsPassedOverUnopened) {
  ASSERT_EQ(::mkfifo(".x.0", 0644), 0);
  // A null device where the system lets us make one; the FIFO alone otherwise.
  const bool device = ::mknod(".x.1", S_IFCHR | 0644, makedev(1, 3)) == 0;
  if (!device) {
    ASSERT_EQ(::mkfifo(".x.1", 0644), 0);
  }
  plant_leftover("old");
  ASSERT_EQ(::symlink("old", ".x.2"), 0);
  for (const char* name : {".x.0", ".x.1", ".x.2"}) age(name);
  const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  for (const char* name : {".x.0", ".x.1", "old"}) {
    ASSERT_GE(::inotify_add_watch(opens, name, IN_OPEN), 0) << name;
  }

  {
    TemporaryFile temporary("x");
    EXPECT_TRUE(exists(".x.3"));
  }

  char event[4096];
  EXPECT_EQ(::read(opens, event, sizeof event), -1) << "something at a temporary's name opened";
  ::close(opens);
  EXPECT_EQ(entries(), (Names{".x.0", ".x.1", ".x.2", "old"}));
}

// A reclaimer holds a leftover exclusively: one that has just found it (its lock taken, not yet
// its removal) keeps every other from it, and a writer's file from being removed in its stead.
TEST_F(TemporaryFileTest, ALeftoverAnotherReclaimerHoldsIsLeftToIt) {
  plant_leftover(".x.0");
  const int reclaimer = ::open(".x.0", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(attempt_lock(reclaimer, F_RDLCK, {kTemporaryMarkerByte, 1}), LockAttempt::kTaken);
  {
    TemporaryFile temporary("x");
    EXPECT_EQ(read_file(".x.0"), "half a rumor");
    EXPECT_TRUE(exists(".x.1"));
  }
  ::close(reclaimer);
  // Nobody holds it now: it is reclaimed and its name taken again.
  TemporaryFile temporary("x");
  EXPECT_EQ(entries(), Names{".x.0"});
  EXPECT_EQ(read_file(".x.0"), "");
}

// Another user's leftover cannot be opened for the lock its removal takes: it stays.
TEST_F(TemporaryFileTest, ALeftoverOfAnotherUserIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  plant_leftover(".x.0");
  ASSERT_EQ(::chmod(".", 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(2);
    bool kept = false;
    {
      TemporaryFile temporary("x");
      kept = exists(".x.1") && exists(".x.0");
    }
    _exit(kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(entries(), Names{".x.0"});
  EXPECT_EQ(read_file(".x.0"), "half a rumor");
}

TEST_F(TemporaryFileTest, EveryNameTakenIsNoDirectoryEntryLeft) {
  for (int k = 0; k < 64; ++k) write_file(".x." + std::to_string(k), "a writer's, just made");
  EXPECT_EQ(test::raised_code([] { TemporaryFile temporary("x"); }), ErrorCode::kTooManyFiles);
  EXPECT_EQ(entries().size(), 64u);
}

// Should the name lead to another file (the lock lost, as a file system may), that file is
// another writer's: never renamed over the target nor removed, and this writer has lost its own.
TEST_F(TemporaryFileTest, AWriterWhoseNameLeadsElsewhereRenamesAndRemovesNothing) {
  write_file("x", "old");
  {
    TemporaryFile temporary("x");
    ASSERT_EQ(::write(temporary.fd(), "mine", 4), 4);
    ASSERT_EQ(::unlink(".x.0"), 0);
    write_file(".x.0", "another's");
    errno = 0;
    EXPECT_EQ(temporary.rename_over("x"), -1);
    EXPECT_EQ(errno, ENOENT);
  }
  EXPECT_EQ(read_file("x"), "old");
  EXPECT_EQ(read_file(".x.0"), "another's");
}

}  // namespace
}  // namespace murmlix
