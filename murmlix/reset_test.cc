#include "murmlix/reset.h"

#include <gtest/gtest.h>

#include <cstring>

#include "build_config.h"
#include "store/data_file.h"
#include "testing/fake_env.h"
#include "testing/fake_run.h"

namespace murmlix {
namespace {

TEST(ResetTest, OldFileIsReplacedByCountSixAndTheDefaultRumors) {
  test::FakeRun fake;
  test::FakeEnv& env = fake.env;
  env.files["MURMLIX.DAT"] = std::string(20000, 'x');
  reset_with_default_rumors(fake.context);

  EXPECT_EQ(fake.transcript.text, "Creating murmlix.dat and adding 6 default rumors...\n");
  EXPECT_EQ(env.on_disk, env.files) << "on disk when the program ends";
  const std::string& bytes = *env.find("MURMLIX.DAT");
  const std::size_t phone = std::strlen(build::kBbsPhone);
  EXPECT_EQ(bytes.size(), 3143 + phone);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x01\x00"
                                            "6",
                                            3));

  const std::size_t lengths[] = {22, 39, 34, 74, 40, 69 + phone};
  DataFile data(env, FileMode::kReadDenyWrite);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(data.read(static_cast<Single>(k + 1)).size(), lengths[k - 1]) << "rumor " << k;
  }
  EXPECT_EQ(data.read(2), "\x1b[0;1mwhy ask why?\x1b[0m");
  EXPECT_EQ(data.read(4), "\x1b[0;1;31mALT-H \x1b[0;33mfor Help\x1b[0m");
  EXPECT_EQ(data.read(7), std::string("\x1b[0;31mZYRK BBS - \x1b[0;1;34m") + build::kBbsPhone +
                              " \x1b[0;36m<<300 megz/USR Dual Standard>>\x1b[0m");
}

TEST(ResetTest, FailureToWriteLeavesWhatWasWrittenAndRaises) {
  test::FakeRun fake;
  test::FakeEnv& env = fake.env;
  env.files["MURMLIX.DAT"] = "old";
  env.fail_at = 5;  // remove, open, count record, rumor 1, then rumor 2 fails
  EXPECT_THROW(reset_with_default_rumors(fake.context), Failure);
  DataFile data(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(read_count(data), 6);
  EXPECT_EQ(data.read(2).size(), 22u);
  EXPECT_EQ(data.read(3), "");
}

}  // namespace
}  // namespace murmlix
