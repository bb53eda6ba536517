// Data files laid out byte by byte, for tests that need exact files on disk or in the fake Env,
// and read back record by record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace murmlix::test {

// One record's bytes: the 2-byte little-endian length, then the text.
inline std::string record_bytes(std::string_view text) {
  std::string bytes = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return bytes + std::string(text);
}

// The count record, then each rumor at the start of its own 512-byte record, zeros between
// them; the file ends right after the last text, as the programs write it.
inline std::string data_file_bytes(std::string_view count, const std::vector<std::string>& rumors) {
  std::string bytes = record_bytes(count);
  for (const std::string& rumor : rumors) {
    bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
    bytes += record_bytes(rumor);
  }
  return bytes;
}

// The text of record k (from 1) of a data file's bytes; empty where the file has no such record.
inline std::string record_text(const std::string& file, int k) {
  const std::size_t offset = static_cast<std::size_t>(k - 1) * 512;
  if (file.size() < offset + 2) return "";
  const std::size_t length =
      static_cast<unsigned char>(file[offset]) | static_cast<unsigned char>(file[offset + 1]) << 8;
  return file.substr(offset + 2, length);
}

}  // namespace murmlix::test
