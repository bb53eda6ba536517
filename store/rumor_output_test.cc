/*
 * Checks the exact bytes of the output file and that a failing pick leaves it alone.
 */
#include "store/rumor_output.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "store/random_pick.h"
#include "testing/fake_env.h"

namespace murmlix {
namespace {

using test::FakeEnv;

TEST(RumorOutputTest, FileIsEmptyLineThenTextWithNothingAfter) {
  FakeEnv env;
  env.files["MURMLIX.ANS"] = std::string(1000, 'o');
  write_rumor_output(env, "\x1b[0;1mwhy ask why?\x1b[0m");
  EXPECT_EQ(*env.find("murmlix.ans"), "\r\n\x1b[0;1mwhy ask why?\x1b[0m");
  // 2 bytes of line end, 6 of colour, 12 of text and 4 of reset make 24.
  EXPECT_EQ(env.find("murmlix.ans")->size(), 24u);
  write_rumor_output(env, "");
  EXPECT_EQ(*env.find("murmlix.ans"), "\r\n");
}

TEST(RumorOutputTest, FailedPickLeavesTheOldOutput) {
  FakeEnv env;
  env.files["MURMLIX.ANS"] = "old";
  env.files["MURMLIX.DAT"] = std::string("\xFF\xFF", 2);
  // The argument is evaluated first, so random_pick throws before write_rumor_output is entered.
  EXPECT_THROW(write_rumor_output(env, random_pick(env)), Failure);
  EXPECT_EQ(*env.find("murmlix.ans"), "old");
}

}  // namespace
}  // namespace murmlix
