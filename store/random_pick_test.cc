/*
 * Checks the random rumor pick in layers: the raw random value, the rumor number formed from it,
 * and the record then read from a data file in a fake environment. The statistical checks share
 * one fixed list of 5000 seeds, so they see the same values in each run and their bounds cannot
 * fail by chance.
 */
#include "store/random_pick.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/error.h"
#include "store/data_file.h"
#include "store/random_source.h"
#include "testing/fake_env.h"

namespace murmlix {
namespace {

using test::FakeEnv;

void store_rumors(FakeEnv& env, std::string_view count, int rumors) {
  DataFile data(env, FileMode::kWriteDenyRead);
  data.write(1, count);
  // Rumor k goes to record k + 1, because record 1 holds the count text. The count is passed
  // separately so that it can disagree with the rumors stored.
  for (int k = 1; k <= rumors; ++k)
    data.write(static_cast<Single>(k + 1), "rumor " + std::to_string(k));
}

// Seeds as the clock gives them: whole seconds with hundredths, across a day.
std::vector<Single> seeds() {
  std::vector<Single> result;
  // The last seed is 4999 * 17.29 + 0.99, about 86433.7, just past the 86400 seconds of a day.
  for (int i = 0; i < 5000; ++i)
    result.push_back(static_cast<Single>(i * 17.29 + (i % 100) / 100.0));
  return result;
}

TEST(RandomSourceTest, ValuesLieInTheHalfOpenUnitIntervalAndRepeatForTheSameSeed) {
  double sum = 0;
  for (Single seed : seeds()) {
    Single r = first_random_value(seed);
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    ASSERT_EQ(r, first_random_value(seed));
    sum += r;
  }
  EXPECT_NEAR(sum / seeds().size(), 0.5, 0.02);
  // Neighbouring hundredths give unrelated values.
  EXPECT_NE(first_random_value(45296.5f), first_random_value(45296.51f));
}

TEST(RandomPickTest, RumorNumbersCoverOneToNForWholeCounts) {
  std::map<Single, int> hits;
  for (Single seed : seeds()) ++hits[pick_rumor_number(6, seed)];
  ASSERT_EQ(hits.size(), 6u);
  for (auto [k, n] : hits) {
    EXPECT_GE(k, 1);
    EXPECT_LE(k, 6);
    // Integer division makes the bound 416, half of the 833 hits an even spread would give.
    EXPECT_GT(n, 5000 / 6 / 2) << "rumor " << k << " is rarely picked";
  }
}

TEST(RandomPickTest, EdgeCountsGiveTheNumbersTheFormulaAllows) {
  struct Case {
    Single count;
    std::set<Single> allowed;
  };
  // With 2.5, r * 2.5 stays below 2.5, so floor gives 0 to 2 and the number is 1 to 3. With -2,
  // the product lies above -2, so floor gives -2 or -1 and the number is -1 or 0.
  const Case cases[] = {
      {0, {1}},
      {1, {1}},
      {2.5f, {1, 2, 3}},
      {-2, {-1, 0}},
  };
  for (const Case& c : cases) {
    std::set<Single> seen;
    for (Single seed : seeds()) seen.insert(pick_rumor_number(c.count, seed));
    EXPECT_EQ(seen, c.allowed) << "count " << c.count;
  }
}

TEST(RandomPickTest, PickReadsRecordKPlusOneAtThePinnedTime) {
  FakeEnv env;
  store_rumors(env, "6", 6);
  for (Single seed : {0.0f, 45296.5f, 86399.99f}) {
    // random_pick seeds from the clock, so the pinned time lets the test work out the same k.
    env.time_of_day = seed;
    Single k = pick_rumor_number(6, seed);
    EXPECT_EQ(random_pick(env), "rumor " + std::to_string(static_cast<int>(k)));
  }
}

TEST(RandomPickTest, CountTextAndMissingRecordsFollowTheRecordRules) {
  FakeEnv empty;
  EXPECT_EQ(random_pick(empty), "");  // created empty: count 0, record 2 is empty

  FakeEnv larger;
  store_rumors(larger, "50", 1);
  int empty_picks = 0;
  for (Single seed : seeds()) {
    larger.time_of_day = seed;
    std::string text = random_pick(larger);
    if (text.empty())
      ++empty_picks;
    else
      EXPECT_EQ(text, "rumor 1");
  }
  EXPECT_GT(empty_picks, 0);

  // A negative count reaches record 1 (the count text) or fails below it.
  FakeEnv negative;
  // Number 0 reads record 1, which is "-2"; number -1 asks for record 0, which fails.
  store_rumors(negative, "-2", 0);
  std::set<std::string> outcomes;
  for (Single seed : seeds()) {
    negative.time_of_day = seed;
    try {
      outcomes.insert(random_pick(negative));
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), ErrorCode::kBadRecordNumber);
      outcomes.insert("failure");
    }
  }
  EXPECT_EQ(outcomes, (std::set<std::string>{"-2", "failure"}));
}

}  // namespace
}  // namespace murmlix
