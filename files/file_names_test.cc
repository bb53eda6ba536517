/*
 * Checks which spelling wins as files differing only in case are added one by one, each new one
 * outranking those before, and that a NUL in a name is refused.
 */
#include "files/file_names.h"

#include <vector>

#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using FileNamesTest = test::ScratchDirectory;

TEST_F(FileNamesTest, FindsAnEntryEqualIgnoringCaseTheSameWhateverTheDirectoryOrder) {
  write_file("Rumors.Txt", "");
  write_file("RuMoRs.TxT", "");
  // The third letter decides: M (77) sorts before m (109).
  EXPECT_EQ(find_ignoring_case(".", "rUMORS.tXT"), "RuMoRs.TxT");  // first in byte order
  write_file("RUMORS.TXT", "");
  EXPECT_EQ(find_ignoring_case(".", "rUMORS.tXT"), "RUMORS.TXT");  // a DOS copy's spelling first
  write_file("rumors.txt", "");
  EXPECT_EQ(find_ignoring_case(".", "rUMORS.tXT"), "rumors.txt");
  EXPECT_EQ(find_ignoring_case(".", "RUMORS.TX"), std::nullopt);
}

TEST_F(FileNamesTest, RefusesANameHoldingANul) {
  using namespace std::string_view_literals;
  // The sv suffix keeps all three bytes; a plain literal would end at the NUL.
  EXPECT_EQ(test::raised_code([] { checked_file_name("A\0B"sv); }), ErrorCode::kBadFileName);
}

}  // namespace
}  // namespace murmlix
