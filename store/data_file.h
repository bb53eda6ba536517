// The rumor data file: 512-byte records, each a 2-byte little-endian length and that many text
// bytes. Record 1 holds the count as decimal text, record k + 1 rumor k.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/number.h"

namespace murmlix {

inline constexpr std::string_view kDataFileName = "MURMLIX.DAT";
inline constexpr std::size_t kRecordLength = 512;
inline constexpr std::size_t kMaxTextLength = kRecordLength - 2;

class DataFile {
 public:
  // Opens the data file under a sharing mode; a missing file is created empty.
  DataFile(Env& env, FileMode mode);

  // The text of a record (number rounded halves to even): Bad record number below 1, Bad
  // record length when the stored length passes the record. Bytes past the end read as zeros.
  std::string read(Single record);
  // Writes exactly 2 + L bytes at the record's start, and nothing when L is above 510.
  void write(Single record, std::string_view text);
  // Returns once what was written would survive a crash.
  void flush_to_disk() { file_->flush_to_disk(); }
  // Gives the file back to other programs; the object is unusable afterwards.
  void close() { file_.reset(); }

 private:
  // The bytes of the record at offset that lie before the end of the file (at most 512).
  std::string_view record_at(std::uint64_t offset);

  std::unique_ptr<RandomFile> file_;
  // Records read ahead, so a listing costs one read per window, not two per record. Valid
  // while the file is held: its sharing mode keeps writers out, and our own writes drop it.
  std::unique_ptr<char[]> window_;
  std::uint64_t window_offset_ = 0;
  std::size_t window_size_ = 0;
};

// The count record's text as a number: empty or non-numeric text gives 0.
Single read_count(DataFile& file);

}  // namespace murmlix
