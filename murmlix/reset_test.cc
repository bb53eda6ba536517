/*
 * Checks reset_with_default_rumors on a fake environment that keeps two views: files, as programs
 * see them, and on_disk, as they would survive. The first test fixes the bytes of a good reset.
 * The others make it fail before the start, just before the commit and at each operation in turn,
 * and expect the old file untouched in both views.
 */
#include "murmlix/reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

#include "build_config.h"
#include "store/data_file.h"
#include "testing/fake_env.h"
#include "testing/fake_run.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

TEST(ResetTest, OldFileIsReplacedByCountSixAndTheDefaultRumors) {
  test::FakeRun fake;
  test::FakeEnv& env = fake.env;
  // Longer than the new file, so any tail left from the old one would show in the size check.
  env.files["MURMLIX.DAT"] = std::string(20000, 'x');
  reset_with_default_rumors(fake.context);

  EXPECT_EQ(fake.transcript.text, "Creating murmlix.dat and adding 6 default rumors...\n");
  EXPECT_EQ(env.on_disk, env.files) << "on disk when the program ends";
  const std::string& bytes = *env.find("MURMLIX.DAT");
  const std::size_t phone = std::strlen(build::kBbsPhone);
  // Seven records of 512 bytes, the last one cut after its text: 6 * 512 = 3072 for the count and
  // five rumors, then 2 length bytes and 69 + phone characters, which makes 3143 + phone.
  EXPECT_EQ(bytes.size(), 3143 + phone);
  // The count record is a two-byte length, low byte first, and the digit. The length of 3 is given
  // because the text holds a zero byte, and the literal is split so that the 6 does not join the
  // hex escape.
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x00"
                                            "6",
                                            3));

  // Lengths include the colour sequences: the first rumor is 6 + 12 + 4 = 22.
  const std::size_t lengths[] = {22, 39, 34, 74, 40, 69 + phone};
  DataFile data(env, FileMode::kReadDenyWrite);
  // Record 1 is the count, so rumor k is read from record k + 1.
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(data.read(static_cast<Single>(k + 1)).size(), lengths[k - 1]) << "rumor " << k;
  }
  EXPECT_EQ(data.read(2), "\x1b[0;1mwhy ask why?\x1b[0m");
  EXPECT_EQ(data.read(4), "\x1b[0;1;31mALT-H \x1b[0;33mfor Help\x1b[0m");
  EXPECT_EQ(data.read(7), std::string("\x1b[0;31mZYRK BBS - \x1b[0;1;34m") + build::kBbsPhone +
                              " \x1b[0;36m<<300 megz/USR Dual Standard>>\x1b[0m");
}

constexpr char kResetLine[] = "Creating murmlix.dat and adding 6 default rumors...\n";

// What the delete of DOS refuses, the reset refuses before it prints anything.
TEST(ResetTest, RefusesWhatCouldNotBeDeletedAndLeavesItAsItWas) {
  const struct {
    const char* name;
    std::function<void(test::FakeEnv&)> setup;
    ErrorCode expected;
  } cases[] = {
      {"no data file", [](test::FakeEnv& env) { env.files.clear(); }, ErrorCode::kFileNotFound},
      {"read-only", [](test::FakeEnv& env) { env.read_only.insert("MURMLIX.DAT"); },
       ErrorCode::kPathFileAccessError},
      {"held by a reader",
       [](test::FakeEnv& env) { env.holds["MURMLIX.DAT"].insert(FileMode::kReadDenyWrite); },
       ErrorCode::kPermissionDenied},
      {"held by a writer",
       [](test::FakeEnv& env) { env.holds["MURMLIX.DAT"].insert(FileMode::kWriteDenyRead); },
       ErrorCode::kPermissionDenied},
      {"held by the editor's count read",
       [](test::FakeEnv& env) { env.holds["MURMLIX.DAT"].insert(FileMode::kReadWriteCompat); },
       ErrorCode::kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeRun fake;
    fake.env.files["MURMLIX.DAT"] = "old";
    c.setup(fake.env);
    fake.env.on_disk = fake.env.files;
    // Taken after the setup, since the first case removes the file and must not find it created by
    // the refused reset.
    const auto before = fake.env.files;
    EXPECT_EQ(test::raised_code([&] { reset_with_default_rumors(fake.context); }), c.expected);
    EXPECT_EQ(fake.env.files, before);
    EXPECT_EQ(fake.env.on_disk, before);
    EXPECT_EQ(fake.transcript.text, "");
  }
}

// Another node may take the file while the new one is written: the refusals hold at the rename.
TEST(ResetTest, AFileTakenBeforeTheRenameIsLeftToItsHolder) {
  for (FileMode mode :
       {FileMode::kReadDenyWrite, FileMode::kWriteDenyRead, FileMode::kReadWriteCompat}) {
    SCOPED_TRACE(static_cast<int>(mode));
    test::FakeRun fake;
    test::FakeEnv& env = fake.env;
    env.files["MURMLIX.DAT"] = env.on_disk["MURMLIX.DAT"] = "old";
    // The hook runs before the numbered operation, so the file is still free when the reset starts
    // and prints its line. Only the check at the commit can see the new holder.
    env.before_operation = [&](int operation) {
      if (operation == 3) env.holds["MURMLIX.DAT"].insert(mode);  // start, write, then the commit
    };
    EXPECT_EQ(test::raised_code([&] { reset_with_default_rumors(fake.context); }),
              ErrorCode::kPermissionDenied);
    EXPECT_EQ(env.operations, 3);
    EXPECT_EQ(env.files.at("MURMLIX.DAT"), "old");
    EXPECT_EQ(env.on_disk, env.files);
    EXPECT_EQ(fake.transcript.text, kResetLine);
  }
}

// Whichever step fails (a full disk, a flush, the rename), the old file stays, on disk too.
TEST(ResetTest, AFailureAtAnyStepLeavesTheOldFile) {
  const std::string old = std::string(5000, 'o');
  // The loop has no upper bound: it moves the failure one operation further each time and ends
  // with the first run that meets none. With three operations that is step 4, and a new operation
  // in the reset changes this number.
  for (int step = 1;; ++step) {
    SCOPED_TRACE(step);
    test::FakeRun fake;
    test::FakeEnv& env = fake.env;
    env.files["MURMLIX.DAT"] = env.on_disk["MURMLIX.DAT"] = old;
    env.fail_at = step;
    if (!test::raised_code([&] { reset_with_default_rumors(fake.context); })) {
      EXPECT_EQ(step, 4) << "the start, the write and the commit fail on their own";
      break;
    }
    // Comparing the whole map also shows that no half-built file stays beside the old one.
    EXPECT_EQ(env.files, (std::map<std::string, std::string>{{"MURMLIX.DAT", old}}));
    EXPECT_EQ(env.on_disk, env.files);
  }
}

}  // namespace
}  // namespace murmlix
