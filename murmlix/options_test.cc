// The bash completion and the manual page the build writes from the option table, as bash and groff
// take them, and the README list the words of the table, no more, no fewer.
#include "murmlix/options.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace murmlix {
namespace {

using Words = std::set<std::string>;

std::vector<std::string> lines_of(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(std::string(MURMLIX_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in) << path;
  return lines_of(in);
}

// What a shell command prints, by lines; the command must succeed.
std::vector<std::string> lines_printed_by(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  std::istringstream in(text);
  return lines_of(in);
}

std::string built(const std::string& path) { return std::string(MURMLIX_BINARY_DIR) + "/" + path; }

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
  const std::vector<std::string> offered = lines_printed_by(
      "bash -c 'source \"$1\" && COMP_WORDS=(murmlix \"\") COMP_CWORD=1 && _murmlix &&"
      " printf \"%s\\n\" \"${COMPREPLY[@]}\"' bash '" +
      built("man/murmlix.bash-completion") + "'");
  EXPECT_EQ(Words(offered.begin(), offered.end()), table_words());
}

// The page as a reader sees it: the words in its synopsis, and the headings of its options'
// entries (at the left margin of the text; an entry's own lines are indented further).
TEST(OptionTableTest, TheManualPageNamesEveryWordInItsSynopsisAndItsOptions) {
  const std::vector<std::string> page =
      lines_printed_by("LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou '" + built("man/murmlix.1") + "'");
  const std::string margin(7, ' ');
  Words synopsis;
  Words described;
  std::string section;
  for (const std::string& line : page) {
    if (!line.empty() && line[0] != ' ') section = line;
    if (!line.starts_with(margin) || line[margin.size()] == ' ') continue;
    const std::string text = line.substr(margin.size());
    if (section == "SYNOPSIS" && text.starts_with("murmlix ")) {
      std::string words = text.substr(8);
      for (char& c : words) c = c == '[' || c == ']' || c == '|' ? ' ' : c;
      synopsis = split(words);
    }
    if (section == "OPTIONS") described.insert(text.substr(0, text.find(' ')));
  }
  described.erase("(none)");  // the usage screen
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
