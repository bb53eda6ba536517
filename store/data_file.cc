#include "store/data_file.h"

#include <algorithm>
#include <cstdint>

#include "common/error.h"

namespace murmlix {
namespace {

// Blocks of 64 KiB, or of 256 KiB for ranges long enough to pay for the larger block's page
// faults with the reads it saves (measured: a loss at 5 MiB, a gain from 50 MiB on).
constexpr std::size_t kReadAheadSize = std::size_t{64} * 1024;
constexpr std::size_t kLongReadAheadSize = std::size_t{256} * 1024;
constexpr std::uint64_t kLongRange = std::uint64_t{16} * 1024 * 1024;
// Record numbers beyond the DOS range cannot exist in any real file.
constexpr double kMaxRecord = 2147483647.0;

// Returns the byte offset of a record, or raises Bad record number below 1.
double checked_record(Single record) {
  double number = round_half_even(record);
  if (!(number >= 1)) raise(ErrorCode::kBadRecordNumber);
  return number;
}

std::uint64_t offset_of(double number) {
  return static_cast<std::uint64_t>(number - 1) * kRecordLength;
}

// Appends a record's 2 + L bytes: the length, little-endian, then the text.
void append_record(std::string& bytes, std::string_view text) {
  if (text.size() > kMaxTextLength) raise(ErrorCode::kBadRecordLength);
  bytes.push_back(static_cast<char>(text.size() & 0xFF));
  bytes.push_back(static_cast<char>(text.size() >> 8));
  bytes.append(text);
}

}  // namespace

DataFile::DataFile(Env& env, FileMode mode) : file_(env.open_shared(kDataFileName, mode)) {}

void DataFile::read_ahead(Single first, Single last) {
  const double from = checked_record(first);
  const double to = std::min(round_half_even(last), kMaxRecord);
  if (!(to >= from)) return;
  ahead_from_ = offset_of(from);
  ahead_to_ = offset_of(to) + kRecordLength;
  // Sized to the records, so a short listing takes no more than it reads.
  const std::uint64_t range = ahead_to_ - ahead_from_;
  const std::size_t capacity = static_cast<std::size_t>(
      std::min<std::uint64_t>(range, range >= kLongRange ? kLongReadAheadSize : kReadAheadSize));
  if (capacity > window_capacity_) {
    window_ = std::make_unique_for_overwrite<char[]>(capacity);
    window_capacity_ = capacity;
    window_size_ = 0;
  }
}

void DataFile::fill_window(std::uint64_t offset, std::size_t size) {
  window_size_ = 0;  // a failed read leaves nothing stale behind
  const std::size_t got = file_->read_at(offset, window_.get(), size);
  window_offset_ = offset;
  window_size_ = got;
  if (got < size) known_end_ = offset + got;
}

std::string_view DataFile::record_at(std::uint64_t offset) {
  if (offset >= known_end_) return {};
  const bool in_window = offset >= window_offset_ && offset - window_offset_ < window_size_ &&
                         (offset - window_offset_ + kRecordLength <= window_size_ ||
                          window_offset_ + window_size_ == known_end_);
  if (!in_window) {
    if (offset >= ahead_from_ && offset < ahead_to_) {
      fill_window(offset, static_cast<std::size_t>(
                              std::min<std::uint64_t>(ahead_to_ - offset, window_capacity_)));
    } else {
      // A single record: no buffer to allocate, no more bytes read than it holds.
      const std::size_t got = file_->read_at(offset, record_, kRecordLength);
      if (got < kRecordLength) known_end_ = offset + got;
      return {record_, got};
    }
  }
  const std::size_t start = static_cast<std::size_t>(offset - window_offset_);
  if (start >= window_size_) return {};
  return {window_.get() + start, std::min<std::size_t>(window_size_ - start, kRecordLength)};
}

std::string_view DataFile::text(Single record) {
  double number = checked_record(record);
  if (number > kMaxRecord) return {};
  std::string_view bytes = record_at(offset_of(number));
  // Bytes past the end of the file read as zeros.
  auto byte = [&](std::size_t i) -> std::size_t {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  std::size_t length = byte(0) | (byte(1) << 8);
  if (length > kMaxTextLength) raise(ErrorCode::kBadRecordLength);
  // A text cut by the end of the file goes on in zeros, which no view holds: copied out then.
  if (bytes.size() >= 2 + length) return bytes.substr(2, length);
  cut_text_.assign(length, '\0');
  if (bytes.size() > 2) bytes.substr(2).copy(cut_text_.data(), bytes.size() - 2);
  return cut_text_;
}

void DataFile::write(Single record, std::string_view text) {
  double number = checked_record(record);
  if (number > kMaxRecord) raise(ErrorCode::kBadRecordNumber);
  std::string bytes;
  bytes.reserve(2 + text.size());
  append_record(bytes, text);
  window_size_ = 0;
  known_end_ = UINT64_MAX;
  file_->write_at(offset_of(number), bytes);
}

Single read_count(DataFile& file) { return to_number(file.read(1)); }

std::string data_file_of(const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) {
    bytes.resize((bytes.size() + kRecordLength - 1) / kRecordLength * kRecordLength, '\0');
    append_record(bytes, text);
  }
  return bytes;
}

}  // namespace murmlix
