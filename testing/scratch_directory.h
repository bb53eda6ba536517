// Test fixture: each test runs in a fresh empty current directory, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace murmlix::test {

// The current directory belongs to the whole process, so tests using this fixture cannot run side
// by side in threads.
class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "murmlix-XXXXXX").string();
    // Replaces the six X's in pattern itself, which is why the string is mutable and path_ is
    // taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  void TearDown() override {
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(path_);
  }

  static void write_file(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content can be read back as
    // soon as this returns.
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened reads as empty, just like an empty one.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names of the entries of a directory, sorted.
  static std::vector<std::string> entries(const std::string& directory = ".") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so comparisons need the sort.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path original_;
  std::filesystem::path path_;
};

}  // namespace murmlix::test
