/*
 * Checks print statements into a file against an in-memory file that collects the bytes: line
 * ends, zone widths and long items.
 */
#include "common/file_channel.h"

#include <gtest/gtest.h>

#include "common/number.h"

namespace murmlix {
namespace {

class StringFile : public OutputFile {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void commit() override {}
  std::string bytes_;
};

TEST(FileChannelTest, NumberWithLineEndIsBlankDigitBlankCrLf) {
  StringFile file;
  FileChannel channel(file);
  print_line(channel, print_form(7));
  EXPECT_EQ(file.bytes_, " 7 \r\n");
}

TEST(FileChannelTest, ZonesCountPrintableBytesSinceCarriageReturn) {
  StringFile file;
  FileChannel channel(file);
  channel.zone();
  channel.zone();
  channel.item("x");
  EXPECT_EQ(file.bytes_, std::string(28, ' ') + "x");

  // Control bytes below 20h do not move the column; a carriage return resets it.
  file.bytes_.clear();
  channel.end_line();
  // The escape byte does not count but the five characters after it do, so the zone move adds 9
  // blanks.
  channel.item("\x1b[0mab");
  channel.zone();
  EXPECT_EQ(file.bytes_, "\r\n\x1b[0mab" + std::string(14 - 5, ' '));
  file.bytes_.clear();
  channel.item(std::string(14, 'z'));
  // The column is a multiple of 14 here, already at a zone start, so the move writes a whole zone
  // rather than nothing.
  channel.zone();
  EXPECT_EQ(file.bytes_, std::string(14, 'z') + std::string(14, ' '));
}

TEST(FileChannelTest, ALineIsAnItemAndALineEndAndTheColumnStartsAgain) {
  StringFile file;
  FileChannel channel(file);
  channel.item("abc");
  // Neither the abc before it nor the yz after the inner return may count afterwards: the next
  // zone is a full 14 blanks.
  channel.line("x\ryz");
  channel.zone();
  EXPECT_EQ(file.bytes_, "abcx\ryz\r\n" + std::string(14, ' '));
}

TEST(FileChannelTest, FilesNeverWrapLongItems) {
  StringFile file;
  FileChannel channel(file);
  std::string long_text(300, 'a');
  print_line(channel, long_text);
  EXPECT_EQ(file.bytes_, long_text + "\r\n");
}

}  // namespace
}  // namespace murmlix
