/*
 * Runs replace_output on real files and checks what its callers rely on: the old version stands
 * until commit, an uncommitted or failed output changes nothing, and links, permissions and owner
 * outlive a replacement. Files are prepared and examined with plain calls, while the replacement
 * itself goes through test::posix_env(). Comparing entries() beside the contents catches a
 * temporary left behind or a second file made under another spelling.
 */
#include "files/output_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/posix_test_env.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using OutputFileTest = test::ScratchDirectory;

void replace(const std::string& name, const std::string& content) {
  auto output = test::posix_env().replace_output(name);
  output->write(content);
  output->commit();
}

mode_t permissions(const std::string& name) {
  struct stat status;
  EXPECT_EQ(::stat(name.c_str(), &status), 0) << name;
  return status.st_mode & 07777;
}

TEST_F(OutputFileTest, OldContentStaysWholeUntilCommit) {
  write_file("rumors.txt", "old");
  // This stream holds the old file open. A rename changes only what the name leads to, so the
  // stream must still give the old bytes after commit.
  std::ifstream opened_before("rumors.txt", std::ios::binary);
  std::string content;
  for (int i = 0; content.size() < 200'000; ++i) content += "rumor " + std::to_string(i) + "\r\n";

  // The other case is used on purpose: the existing rumors.txt must be found and keep its
  // spelling, or entries() would list two files.
  auto output = test::posix_env().replace_output("RUMORS.TXT");
  for (std::size_t at = 0; at < content.size(); at += 1000) output->write(content.substr(at, 1000));
  EXPECT_EQ(read_file("rumors.txt"), "old");  // well past the 64 KiB the buffer holds
  output->commit();

  EXPECT_EQ(read_file("rumors.txt"), content);
  EXPECT_EQ(entries(), std::vector<std::string>{"rumors.txt"});
  std::string seen_by_earlier_reader(std::istreambuf_iterator<char>(opened_before), {});
  EXPECT_EQ(seen_by_earlier_reader, "old");
}

TEST_F(OutputFileTest, DroppedWithoutCommitLeavesNoTrace) {
  write_file("RUMORS.TXT", "old");
  // The OutputFile dies at the end of this statement, so its destructor has run before the
  // directory is looked at.
  test::posix_env().replace_output("RUMORS.TXT")->write("new");
  test::posix_env().replace_output("NEW.TXT")->write("new");
  EXPECT_EQ(read_file("RUMORS.TXT"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"RUMORS.TXT"});
}

TEST_F(OutputFileTest, KeepsPermissionsOrGivesANewFileTheUmasksOnes) {
  write_file("RUMORS.TXT", "old");
  ASSERT_EQ(::chmod("RUMORS.TXT", 0604), 0);
  // Under 027 an old mode put through the umask would come out as 0600 instead of 0604, while a
  // new file gets 0666 less 027, which is 0640.
  mode_t saved_umask = ::umask(027);
  replace("RUMORS.TXT", "new");
  replace("NEW.TXT", "new");
  ::umask(saved_umask);
  EXPECT_EQ(permissions("RUMORS.TXT"), 0604u);
  EXPECT_EQ(permissions("NEW.TXT"), 0640u);
}

// Labels: root
TEST_F(OutputFileTest, AsRootKeepsTheOldOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  write_file("RUMORS.TXT", "old");
  ASSERT_EQ(::chown("RUMORS.TXT", 4321, 4322), 0);
  replace("RUMORS.TXT", "new");
  struct stat status;
  ASSERT_EQ(::stat("RUMORS.TXT", &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
}

TEST_F(OutputFileTest, ReplacesTheFinalTargetOfALinkChainKeepingTheLinks) {
  ASSERT_EQ(::mkdir("sub", 0777), 0);
  write_file("sub/real.txt", "old");
  // The name leads over two hops to sub/real.txt; following the second link from the current
  // directory would look for real.txt at the top.
  ASSERT_EQ(::symlink("sub/hop", "rumors.lnk"), 0);
  ASSERT_EQ(::symlink("real.txt", "sub/hop"), 0);  // relative to the link's own directory
  ASSERT_EQ(::symlink("sub/created.txt", "dangling.lnk"), 0);

  replace("RUMORS.LNK", "new");
  replace("dangling.lnk", "created");

  EXPECT_EQ(std::filesystem::read_symlink("rumors.lnk"), "sub/hop");
  EXPECT_EQ(std::filesystem::read_symlink("sub/hop"), "real.txt");
  EXPECT_EQ(std::filesystem::read_symlink("dangling.lnk"), "sub/created.txt");
  EXPECT_EQ(read_file("sub/real.txt"), "new");
  EXPECT_EQ(read_file("sub/created.txt"), "created");
  EXPECT_EQ(entries("sub"), (std::vector<std::string>{"created.txt", "hop", "real.txt"}));
}

TEST_F(OutputFileTest, RefusesATargetItMayNotWriteAndLeavesItUntouched) {
  write_file("RO.TXT", "old");
  ASSERT_EQ(::chmod("RO.TXT", 0444), 0);
  ASSERT_EQ(::mkdir("DIR.TXT", 0777), 0);
  write_file("HELD.TXT", "old");
  // Stays open until the test ends, so that the replacement meets a sharing lock; a mere reader is
  // enough to have it refused.
  auto held = test::posix_env().open_shared("HELD.TXT", FileMode::kReadDenyWrite);

  const struct {
    const char* name;
    ErrorCode expected;
  } cases[] = {
      {"RO.TXT", ErrorCode::kPathFileAccessError},
      {"ro.txt", ErrorCode::kPathFileAccessError},
      {"DIR.TXT", ErrorCode::kPathFileAccessError},
      {"HELD.TXT", ErrorCode::kPermissionDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::raised_code([&] { test::posix_env().replace_output(c.name); }), c.expected)
        << c.name;
  }
  EXPECT_EQ(read_file("RO.TXT"), "old");
  EXPECT_EQ(read_file("HELD.TXT"), "old");
  EXPECT_EQ(permissions("RO.TXT"), 0444u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"DIR.TXT", "HELD.TXT", "RO.TXT"}));
}

TEST_F(OutputFileTest, RefusesAReplacementInADirectoryWithoutAWriteBit) {
  ASSERT_EQ(::mkdir("ro", 0777), 0);
  write_file("ro/OLD.TXT", "old");
  // The link itself stands in a writable directory, but it is the target's directory that decides.
  ASSERT_EQ(::symlink("ro/OLD.TXT", "old.lnk"), 0);
  ASSERT_EQ(::chmod("ro", 0555), 0);  // root could still create and rename in it
  for (const char* name : {"ro/OLD.TXT", "ro/NEW.TXT", "old.lnk"}) {
    EXPECT_EQ(test::raised_code([&] { test::posix_env().replace_output(name); }),
              ErrorCode::kPathFileAccessError)
        << name;
  }
  ASSERT_EQ(::chmod("ro", 0755), 0);
  EXPECT_EQ(entries("ro"), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(read_file("ro/OLD.TXT"), "old");
}

// The programs ignore SIGXFSZ, so a file-size limit stands in for a full disk (EFBIG).
TEST_F(OutputFileTest, FullDiskLeavesTheOldFileAndNoPartialOneCanBeCommitted) {
  write_file("RUMORS.TXT", "old");
  // The size limit and the ignored signal are set in a child, so they end with it and leave later
  // tests alone.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is low; the hard one stays unlimited so that the soft one can be raised
    // again below.
    rlimit limit{100'000, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
    std::optional<ErrorCode> on_write, on_commit;
    {
      auto output = test::posix_env().replace_output("RUMORS.TXT");
      // 200,000 bytes exceed both the 64 KiB buffer and the limit, so the failure already shows in
      // write, before commit.
      on_write = test::raised_code([&] { output->write(std::string(200'000, 'x')); });
      limit.rlim_cur = RLIM_INFINITY;  // room again, yet the new version already lost bytes
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
      on_commit = test::raised_code([&] { output->commit(); });
    }  // _exit runs no destructors
    ::_exit(on_write == ErrorCode::kDiskFull && on_commit == ErrorCode::kDiskFull ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 1 means that a limit could not be set, 2 that write or commit did not report kDiskFull.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(read_file("RUMORS.TXT"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"RUMORS.TXT"});
}

}  // namespace
}  // namespace murmlix
