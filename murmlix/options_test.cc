// The bash completion, the manual page and the README list the words of the option table, no more,
// no fewer.
#include "murmlix/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace murmlix {
namespace {

using Words = std::set<std::string>;

// The path is relative to the source directory. A file that cannot be opened fails the test but
// still gives an empty list, so the caller's comparison runs too.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(std::string(MURMLIX_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits at white space. The result is a set, so neither the order of the words nor a repeated
// word shows in the comparisons.
Words split(const std::string& text, const Words& dropped = {}) {
  Words words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (!dropped.contains(word)) words.insert(word);
  }
  return words;
}

Words table_words() {
  Words words;
  for (const Option& option : options()) words.insert(std::string(option.word));
  return words;
}

TEST(OptionTableTest, TheCompletionOffersEveryWord) {
  const std::string mark = "compgen -W \"";
  Words offered;
  for (const std::string& line : lines_of("packaging/murmlix.bash-completion")) {
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    const std::size_t from = at + mark.size();
    // Takes what stands between the mark's own quote and the next one. If several lines carry the
    // mark, the last one counts.
    offered = split(line.substr(from, line.find('"', from) - from));
  }
  EXPECT_EQ(offered, table_words());
}

TEST(OptionTableTest, TheManualPageNamesEveryWordInItsSynopsisAndItsOptions) {
  const std::vector<std::string> page = lines_of("man/murmlix.1.in");
  Words synopsis;
  Words described;
  bool in_options = false;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i].starts_with(".RB [")) synopsis = split(page[i].substr(4), {"[", "]", "|"});
    // Each section heading switches this on or off, so tagged paragraphs of other sections are not
    // taken for options.
    if (page[i].starts_with(".SH")) in_options = page[i] == ".SH OPTIONS";
    // An option is a .TP line with a .B line right after it. All that follows ".B " is the word,
    // so nothing else may stand on that line.
    if (in_options && page[i] == ".TP" && i + 1 < page.size() && page[i + 1].starts_with(".B ")) {
      described.insert(page[i + 1].substr(3));
    }
  }
  EXPECT_EQ(synopsis, table_words());
  EXPECT_EQ(described, table_words());
}

TEST(OptionTableTest, TheReadmesTableOfProgramsNamesEveryWord) {
  Words rows;
  for (const std::string& line : lines_of("README.md")) {
    // Any table row whose first cell is in backquotes counts: in "| `R` |" the word starts at 3
    // and the closing mark is at 4, which leaves one character.
    if (line.starts_with("| `") && line.find("` |") != std::string::npos) {
      rows.insert(line.substr(3, line.find("` |") - 3));
    }
  }
  EXPECT_EQ(rows, table_words());
}

}  // namespace
}  // namespace murmlix
