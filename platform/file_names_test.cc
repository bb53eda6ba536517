/*
 * Checks name matching against real files in a scratch directory: which spelling wins, when a file
 * is created, and which names are refused.
 */
#include "platform/file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using FileNamesTest = ScratchDirectory;

TEST_F(FileNamesTest, FindsAnEntryEqualIgnoringCaseTheSameWhateverTheDirectoryOrder) {
  write_file("Rumors.Txt", "");
  write_file("RUMORS.TXT", "");
  write_file("rumors.txt", "");
  EXPECT_EQ(find_ignoring_case("rUMORS.tXT"), "RUMORS.TXT");  // first in byte order
  // A name that is merely the start of an entry does not match.
  EXPECT_EQ(find_ignoring_case("RUMORS.TX"), std::nullopt);
}

TEST_F(FileNamesTest, PrefersTheExactSpelling) {
  write_file("RUMORS.TXT", "upper");
  write_file("rumors.txt", "lower");
  std::string name = "rumors.txt";
  int fd = open_ignoring_case(name, O_RDONLY);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(::read(fd, &byte, 1), 1);
  ::close(fd);
  EXPECT_EQ(name, "rumors.txt");
  // The first byte tells which file was opened: 'l' from "lower", where the other spelling would
  // give 'u'.
  EXPECT_EQ(byte, 'l');
}

TEST_F(FileNamesTest, OpensAnotherCaseOrCreatesUnderTheGivenSpelling) {
  write_file("murmlix.dat", "x");
  std::string name = "MURMLIX.DAT";
  int fd = open_ignoring_case(name, O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(name, "murmlix.dat");

  name = "New.Dat";
  // Failing without O_CREAT shows that no spelling exists yet, so the next open has to create the
  // file.
  EXPECT_EQ(open_ignoring_case(name, O_RDONLY), -1);
  fd = open_ignoring_case(name, O_RDONLY | O_CREAT);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(entries(), (std::vector<std::string>{"New.Dat", "murmlix.dat"}));
}

TEST_F(FileNamesTest, RefusesANameHoldingANul) {
  using namespace std::string_view_literals;
  // The sv suffix keeps all three bytes; a plain literal would end at the NUL and pass as "A".
  EXPECT_EQ(raised_code([] { checked_file_name("A\0B"sv); }), ErrorCode::kBadFileName);
}

}  // namespace
}  // namespace murmlix
