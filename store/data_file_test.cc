/*
 * Checks how DataFile maps record numbers to bytes of a file held by FakeEnv. The tests put raw
 * bytes into env.files before opening a DataFile, or let write() build them, then compare the text
 * read, the error code raised or the stored bytes. Where the cost of reading matters,
 * env.operations is compared before and after the calls.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "testing/data_file_bytes.h"
#include "testing/fake_env.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

using test::FakeEnv;

TEST(DataFileTest, MissingFileIsCreatedEmptyAndReadsAsCountZero) {
  FakeEnv env;
  DataFile data(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(read_count(data), 0);
  // The count read has already found the end at offset 0, so record 2 comes back empty without
  // another read.
  EXPECT_EQ(data.read(2), "");
  ASSERT_NE(env.find("murmlix.dat"), nullptr);
  EXPECT_EQ(*env.find("murmlix.dat"), "");
}

TEST(DataFileTest, WriteStoresLengthAndTextOnlyAndKeepsTheRestOfTheRecord) {
  FakeEnv env;
  DataFile data(env, FileMode::kWriteDenyRead);
  data.write(1, "123456");
  data.write(7, "abc");
  const std::string& bytes = *env.find(kDataFileName);
  // Record 7 starts at 6 * 512 = 3072, and the file stops after its 2 + 3 bytes, not padded to
  // 3584.
  EXPECT_EQ(bytes.size(), 3072u + 2 + 3);
  EXPECT_EQ(bytes.substr(3072), test::record_bytes("abc"));

  data.write(1, "9");
  // Only three bytes were written, 01 00 and '9', so "23456" of the old text stays. The explicit 8
  // keeps the zero byte in the string, and the split literal keeps the 9 out of the hex escape.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00"
                                            "923456",
                                            8));
  EXPECT_EQ(data.read(1), "9");
}

TEST(DataFileTest, LengthLimitIs510BytesAndALongerTextChangesNothing) {
  FakeEnv env;
  DataFile data(env, FileMode::kWriteDenyRead);
  data.write(2, std::string(510, 'x'));
  EXPECT_EQ(data.read(2), std::string(510, 'x'));
  std::string before = *env.find(kDataFileName);
  // The length is checked while the record is built, before write_at is reached.
  EXPECT_EQ(test::raised_code([&] { data.write(2, std::string(511, 'y')); }),
            ErrorCode::kBadRecordLength);
  EXPECT_EQ(*env.find(kDataFileName), before);
}

TEST(DataFileTest, RecordNumbersBelowOneFailAndNumbersRoundHalvesToEven) {
  FakeEnv env;
  // The zeros fill each record to 512 bytes: 2 + 5 + 505, then 2 + 3 + 507.
  env.files["MURMLIX.DAT"] = test::record_bytes("count") + std::string(505, '\0') +
                             test::record_bytes("two") + std::string(507, '\0') +
                             test::record_bytes("three");
  DataFile data(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(test::raised_code([&] { data.read(0); }), ErrorCode::kBadRecordNumber);
  EXPECT_EQ(test::raised_code([&] { data.read(-3); }), ErrorCode::kBadRecordNumber);
  // A half goes to the even neighbour, here 0, which is below 1.
  EXPECT_EQ(test::raised_code([&] { data.read(0.5f); }), ErrorCode::kBadRecordNumber);
  EXPECT_EQ(test::raised_code([&] { data.write(0, "x"); }), ErrorCode::kBadRecordNumber);
  EXPECT_EQ(data.read(1.5f), "two");
  EXPECT_EQ(data.read(2.5f), "two");
  EXPECT_EQ(data.read(3.5f), "");  // record 4 lies beyond the end
  EXPECT_EQ(data.read(2.6f), "three");
}

TEST(DataFileTest, StoredLengthAbove510IsBadRecordLength) {
  FakeEnv env;
  // Little-endian FF 01 is 511, one past the limit.
  env.files["MURMLIX.DAT"] = std::string("\xFF\x01", 2) + "x";
  DataFile data(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(test::raised_code([&] { data.read(1); }), ErrorCode::kBadRecordLength);
}

TEST(DataFileTest, TextCutByTheEndOfTheFileReadsAsZeros) {
  FakeEnv env;
  env.files["MURMLIX.DAT"] = std::string(
      "\x05\x00"
      "ab",
      4);
  DataFile data(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(data.read(1), std::string("ab\0\0\0", 5));
  // Only one byte of the length is there: the missing high byte is zero.
  env.files["MURMLIX.DAT"] = std::string(512, '\0') + "\x03";
  // A second object, because the first has noted the end at offset 4 and would give record 2 as
  // empty.
  DataFile cut(env, FileMode::kReadDenyWrite);
  EXPECT_EQ(cut.read(2), std::string(3, '\0'));
}

TEST(DataFileTest, CountReadsWithOrWithoutLeadingBlank) {
  for (std::string_view text : {" 7", "7"}) {
    FakeEnv env;
    env.files["MURMLIX.DAT"] = test::record_bytes(text);
    DataFile data(env, FileMode::kReadDenyWrite);
    EXPECT_EQ(read_count(data), 7) << text;
  }
}

TEST(DataFileTest, ManyRecordsReadBackAcrossReadAheadWindows) {
  FakeEnv env;
  std::string bytes;
  for (int k = 1; k <= 400; ++k) {
    std::string text = "rumor " + std::to_string(k);
    bytes += test::record_bytes(text) + std::string(510 - text.size(), '\0');
  }
  env.files["MURMLIX.DAT"] = bytes;
  DataFile data(env, FileMode::kReadDenyWrite);
  for (int k : {1, 127, 128, 129, 130, 257, 3, 400, 200}) {
    EXPECT_EQ(data.read(static_cast<Single>(k)), "rumor " + std::to_string(k));
  }
  EXPECT_EQ(data.read(401), "");
  // Above kMaxRecord, so the answer is empty before an offset is computed.
  EXPECT_EQ(data.read(1e12f), "");
}

// A listing reads a million records: ahead, a block per read, never one read per record; one
// record alone costs one read of its own.
TEST(DataFileTest, RecordsReadAheadInOrderTakeABlockPerReadAndMatchSingleReads) {
  FakeEnv env;
  std::string bytes;
  constexpr int kRecords = 1200;  // 600 KiB: ten blocks of 64 KiB
  for (int k = 1; k <= kRecords; ++k) {
    std::string text = "rumor " + std::to_string(k);
    bytes += test::record_bytes(text) + std::string(510 - text.size(), '\0');
  }
  bytes.resize(bytes.size() - 508);  // the last record cut by the end of the file
  env.files["MURMLIX.DAT"] = bytes;
  DataFile data(env, FileMode::kReadDenyWrite);

  const int before_single = env.operations;
  EXPECT_EQ(data.read(7), "rumor 7");
  EXPECT_EQ(env.operations - before_single, 1);

  const int before_ahead = env.operations;
  // Records 2 to 1205 span 616448 bytes, too few for the larger block, so each block holds 128
  // whole records: nine full reads and a tenth that meets the end of the file. Records from 1201
  // on then cost no read, which keeps the total at 10.
  data.read_ahead(2, kRecords + 5);
  for (int k = 2; k < kRecords; ++k) {
    ASSERT_EQ(data.text(static_cast<Single>(k)), "rumor " + std::to_string(k)) << k;
  }
  EXPECT_EQ(data.read(kRecords), std::string("ru") + std::string(8, '\0'));  // "rumor 1200" cut
  for (int k = kRecords + 1; k <= kRecords + 5; ++k) EXPECT_EQ(data.read(k), "");
  EXPECT_LE(env.operations - before_ahead, 10);

  // Our own write drops what was read ahead.
  data.write(kRecords - 1, "new text");
  // Record 1199 was in the last block read, so a window kept past the write would give "rumor
  // 1199" here.
  EXPECT_EQ(data.read(kRecords - 1), "new text");
}

}  // namespace
}  // namespace murmlix
