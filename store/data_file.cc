#include "store/data_file.h"

#include <algorithm>

#include "common/error.h"

namespace murmlix {
namespace {

constexpr std::size_t kWindowSize = std::size_t{64} * 1024;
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

}  // namespace

DataFile::DataFile(Env& env, FileMode mode) : file_(env.open_shared(kDataFileName, mode)) {}

std::string_view DataFile::record_at(std::uint64_t offset) {
  // A short read found the end of the file; nothing lies past it while we hold the file.
  bool past_known_end = window_ && window_size_ < kWindowSize && offset >= window_offset_;
  if (!past_known_end && (!window_ || offset < window_offset_ ||
                          offset - window_offset_ + kRecordLength > kWindowSize)) {
    // Held apart from window_ until the read succeeds, so a failed read leaves no stale window.
    std::unique_ptr<char[]> buffer =
        window_ ? std::move(window_) : std::make_unique_for_overwrite<char[]>(kWindowSize);
    window_size_ = file_->read_at(offset, buffer.get(), kWindowSize);
    window_offset_ = offset;
    window_ = std::move(buffer);
  }
  std::uint64_t start = offset - window_offset_;
  if (start >= window_size_) return {};
  return {window_.get() + start, std::min<std::size_t>(window_size_ - start, kRecordLength)};
}

std::string DataFile::read(Single record) {
  double number = checked_record(record);
  if (number > kMaxRecord) return {};
  std::string_view bytes = record_at(offset_of(number));
  // Bytes past the end of the file read as zeros.
  auto byte = [&](std::size_t i) -> std::size_t {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  std::size_t length = byte(0) | (byte(1) << 8);
  if (length > kMaxTextLength) raise(ErrorCode::kBadRecordLength);
  std::string text(length, '\0');
  if (bytes.size() > 2) bytes.substr(2, length).copy(text.data(), length);
  return text;
}

void DataFile::write(Single record, std::string_view text) {
  double number = checked_record(record);
  if (number > kMaxRecord) raise(ErrorCode::kBadRecordNumber);
  if (text.size() > kMaxTextLength) raise(ErrorCode::kBadRecordLength);
  std::string bytes;
  bytes.reserve(2 + text.size());
  bytes.push_back(static_cast<char>(text.size() & 0xFF));
  bytes.push_back(static_cast<char>(text.size() >> 8));
  bytes.append(text);
  window_.reset();
  file_->write_at(offset_of(number), bytes);
}

Single read_count(DataFile& file) { return to_number(file.read(1)); }

}  // namespace murmlix
