/*
 * Checks the finished banner against the columns of its four letter cells. The first test takes
 * each line as text: its indent, width, last character and blocks outside the cells. The second
 * goes cell by cell and asks that the letter has a block in every line and touches both borders of
 * its cell.
 */
#include "murmlix/credits/banner.h"

#include <gtest/gtest.h>

#include <string>

namespace murmlix {
namespace {

struct LetterCell {
  int first_column;
  int last_column;
};
// Columns count from 1 and both ends belong to the cell, which leaves 26-28, 44-46 and 60-62 as
// gaps between the letters.
constexpr LetterCell kLetterCells[] = {{8, 25}, {29, 43}, {47, 59}, {63, 75}};

bool in_a_letter_cell(int column) {
  for (const LetterCell& cell : kLetterCells) {
    if (column >= cell.first_column && column <= cell.last_column) return true;
  }
  return false;
}

TEST(BannerTest, ElevenLinesOfBlocksInTheFourLetterCellsWithoutTrailingBlanks) {
  const auto& lines = banner_lines();
  ASSERT_EQ(lines.size(), 11U);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    SCOPED_TRACE("line " + std::to_string(line + 1));
    const std::string& text = lines[line];
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 75U) << "no line may wrap";
    EXPECT_EQ(text.find_first_not_of(' '), text.find('\xDB'));
    EXPECT_GE(text.find('\xDB'), 7U) << "seven leading blanks";
    EXPECT_EQ(text.back(), '\xDB') << "no trailing blanks";
    EXPECT_EQ(text.find_first_not_of(std::string(" \xDB")), std::string::npos);
    for (std::size_t index = 0; index < text.size(); ++index) {
      if (text[index] == '\xDB') {
        EXPECT_TRUE(in_a_letter_cell(static_cast<int>(index) + 1)) << "column " << index + 1;
      }
    }
  }
}

TEST(BannerTest, EachLetterFillsItsCellFromTopToBottom) {
  const auto& lines = banner_lines();
  const auto block_at = [&](std::size_t line, int column) {
    // The lines differ in length, as they end at their last block. The size is compared first, or
    // column 75 of a shorter line would be read past its end.
    return lines[line].size() >= static_cast<std::size_t>(column) &&
           lines[line][column - 1] == '\xDB';
  };
  for (const LetterCell& cell : kLetterCells) {
    SCOPED_TRACE("cell from column " + std::to_string(cell.first_column));
    // One block in any line is enough for a border column, while line_used starts anew for each
    // line.
    bool first_column_used = false;
    bool last_column_used = false;
    for (std::size_t line = 0; line < lines.size(); ++line) {
      bool line_used = false;
      for (int column = cell.first_column; column <= cell.last_column; ++column) {
        line_used = line_used || block_at(line, column);
      }
      EXPECT_TRUE(line_used) << "line " << line + 1;
      first_column_used = first_column_used || block_at(line, cell.first_column);
      last_column_used = last_column_used || block_at(line, cell.last_column);
    }
    EXPECT_TRUE(first_column_used);
    EXPECT_TRUE(last_column_used);
  }
}

}  // namespace
}  // namespace murmlix
