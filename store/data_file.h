// The rumor data file: 512-byte records, each a 2-byte little-endian length and that many text
// bytes. Record 1 holds the count as decimal text, record k + 1 rumor k.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "common/number.h"
#include "store/board_files.h"

namespace murmlix {

inline constexpr std::size_t kRecordLength = 512;
inline constexpr std::size_t kMaxTextLength = kRecordLength - 2;

class DataFile {
 public:
  // Opens the data file under a sharing mode; a missing file is created empty.
  DataFile(Env& env, FileMode mode);

  // The text of a record (number rounded halves to even): Bad record number below 1, Bad
  // record length when the stored length passes the record. Bytes past the end read as zeros.
  std::string read(Single record) { return std::string(text(record)); }
  // As read(), without a copy: valid until the next read or write.
  std::string_view text(Single record);
  // Records first to last are about to be read in order (a listing): they are read ahead in
  // blocks of up to 64 KiB, 256 KiB for a long range, instead of one 512-byte read each.
  void read_ahead(Single first, Single last);
  // Writes exactly 2 + L bytes at the record's start, and nothing when L is above 510.
  void write(Single record, std::string_view text);
  // Returns once what was written would survive a crash.
  void flush_to_disk() { file_->flush_to_disk(); }
  // Turns the compatibility-mode hold into the writers' one without letting the file go.
  void become_writer() { file_->become_writer(); }
  // Gives the file back to other programs; the object is unusable afterwards.
  void close() { file_.reset(); }

 private:
  // The bytes of the record at offset that lie before the end of the file (at most 512).
  std::string_view record_at(std::uint64_t offset);
  // Reads size bytes at offset into the window; notes the end of the file when they pass it.
  void fill_window(std::uint64_t offset, std::size_t size);

  std::unique_ptr<RandomFile> file_;
  // What was read last: one record, or a block of the records being read ahead. Like the end
  // of the file, valid while the file is held: its sharing mode keeps writers out, and our own
  // writes drop both.
  std::unique_ptr<char[]> window_;
  std::size_t window_capacity_ = 0;
  std::uint64_t window_offset_ = 0;
  std::size_t window_size_ = 0;
  std::uint64_t known_end_ = UINT64_MAX;  // from the first read that reached it
  // The records being read ahead, as offsets: [ahead_from_, ahead_to_).
  std::uint64_t ahead_from_ = 0;
  std::uint64_t ahead_to_ = 0;
  char record_[kRecordLength];
  std::string cut_text_;
};

// The count record's text as a number: empty or non-numeric text gives 0.
Single read_count(DataFile& file);

// A whole data file of texts in records 1, 2, ..., each written by the record rule, zeros
// between them, ending right after the last text. Bad record length for a text above 510 bytes.
std::string data_file_of(const std::vector<std::string>& texts);

}  // namespace murmlix
