/*
 * Stores a data file in a fake environment, runs write_rumor_listing on it and compares the
 * listing byte for byte. The count is stored as free text apart from the rumors, so the two can
 * disagree, and the cases show that the count alone decides how many lines come out.
 */
#include "murmlix/listing.h"

#include <gtest/gtest.h>

#include "murmlix/reset.h"
#include "store/data_file.h"
#include "testing/fake_env.h"
#include "testing/fake_run.h"

namespace murmlix {
namespace {

// The two zone() calls before each title line make the 28 blanks. The version is spelled out, so a
// new kVersion has to be entered here too.
const std::string kHead = std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
                          "- Rumor Listing -\r\n\r\n";

// A Failure from the writer passes through to the test, before the listing is looked up.
std::string list(test::FakeEnv& env) {
  test::FakeRun fake;
  Context run{env, fake.console, fake.display, fake.keyboard};
  write_rumor_listing(run);
  return *env.find(kListingName);
}

// Record 1 takes the count and the rumors follow from record 2, so rumor k is in record k + 1,
// where the listing reads it.
void store(test::FakeEnv& env, std::string_view count, std::vector<std::string> rumors) {
  DataFile data(env, FileMode::kWriteDenyRead);
  data.write(1, count);
  Single record = 2;
  for (const std::string& rumor : rumors) data.write(record++, rumor);
}

TEST(ListingTest, DefaultRumorsAreListedByteForByte) {
  test::FakeEnv env;
  store(env, "6", default_rumors());
  std::string expected = kHead + "Total Rumors listed: 6 \r\n";
  int k = 1;
  for (const std::string& rumor : default_rumors()) {
    expected += std::string(" ") + std::to_string(k++) + " - " + rumor + "\r\n";
  }
  EXPECT_EQ(list(env), expected);
}

TEST(ListingTest, CountsListWhatTheLoopReaches) {
  struct Case {
    std::string count;
    int rumors_stored;
    std::string body;
  };
  // "2.5" lists two rumors, since 3 exceeds it. A count above the rumors stored lists the absent
  // ones as empty lines, and text that is no number counts as 0.
  const Case cases[] = {
      {"", 0, "Total Rumors listed: 0 \r\n"},
      {"junk", 2, "Total Rumors listed: 0 \r\n"},
      {"2.5", 3, "Total Rumors listed: 2.5 \r\n 1 - r1\r\n 2 - r2\r\n"},
      {"-4", 3, "Total Rumors listed:-4 \r\n"},
      {"3", 1, "Total Rumors listed: 3 \r\n 1 - r1\r\n 2 - \r\n 3 - \r\n"},
  };
  for (const Case& c : cases) {
    test::FakeEnv env;
    std::vector<std::string> rumors;
    for (int k = 1; k <= c.rumors_stored; ++k)
      rumors.push_back(std::string("r") + std::to_string(k));
    store(env, c.count, rumors);
    EXPECT_EQ(list(env), kHead + c.body) << "count '" << c.count << "'";
  }
}

TEST(ListingTest, MissingDataFileGivesTheHeadAndCountZero) {
  test::FakeEnv env;
  EXPECT_EQ(list(env), kHead + "Total Rumors listed: 0 \r\n");
}

TEST(ListingTest, RumorsWithLineEndsAndTwoDigitNumbersAreWrittenUnchanged) {
  test::FakeEnv env;
  std::vector<std::string> rumors(10, "x");
  rumors[0] = "a\r\nb";
  store(env, "10", rumors);
  std::string listing = list(env);
  EXPECT_NE(listing.find(" 1 - a\r\nb\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\n 10 - x\r\n"), std::string::npos);
}

// Labels: slow
TEST(ListingTest, AHugeCountEndsWhereTheCounterStopsGrowing) {
  test::FakeEnv env;
  // The counter is a float: at 2^24 = 16777216 adding 1 changes nothing, so that is the last
  // number listed, printed as 1.677722E+07.
  store(env, "1E30", {"only"});
  std::string listing = list(env);
  EXPECT_NE(listing.find("Total Rumors listed: 1E+30 \r\n 1 - only\r\n 2 - \r\n"),
            std::string::npos);
  EXPECT_TRUE(listing.ends_with(" 1.677722E+07 - \r\n"));
}

TEST(ListingTest, FailureLeavesTheOldListing) {
  test::FakeEnv env;
  env.files["MURMLIXS.ANS"] = "old listing";
  // The explicit length 3 keeps the zero byte, at which a plain C string would end. With 509 more
  // bytes the first record fills 512, and the bad bytes open the second.
  env.files["MURMLIX.DAT"] = std::string(
                                 "\x01\x00"
                                 "1",
                                 3) +
                             std::string(509, '\0') + "\xFF\x7F";
  EXPECT_THROW(list(env), Failure);
  EXPECT_EQ(*env.find(kListingName), "old listing");
}

}  // namespace
}  // namespace murmlix
