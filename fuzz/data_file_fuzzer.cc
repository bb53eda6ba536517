// The data-file record reader on arbitrary files: the bytes of the input, behind an
// input-chosen run of zero records, are MURMLIX.DAT; the rest of the input picks record numbers
// to read (and a few to write, so the read-ahead window is dropped and refilled) and one file
// operation that fails. Every result is compared with the record layout read straight from the
// bytes: 2-byte little-endian length, the text, zeros past the end of the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "store/data_file.h"
#include "testing/fake_env.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

constexpr int kMostOperations = 24;
constexpr int kMostGapRecords = 300;  // past two read-ahead windows of 128 records
constexpr int kMostWrittenRecord = 400;
constexpr ErrorCode kInjectedFailure = ErrorCode::kDeviceIoError;

unsigned char byte_at(const std::string& file, double offset) {
  return offset < static_cast<double>(file.size())
             ? static_cast<unsigned char>(file[static_cast<std::size_t>(offset)])
             : 0;
}

// What reading the record must give: its text, or the code it must raise.
struct ExpectedRead {
  std::string text;
  std::optional<ErrorCode> failure;
};

ExpectedRead expected_read(const std::string& file, Single record) {
  const double number = std::nearbyint(static_cast<double>(record));  // halves to even
  if (!(number >= 1)) return {{}, ErrorCode::kBadRecordNumber};
  const double offset = (number - 1) * static_cast<double>(kRecordLength);
  const std::size_t length = byte_at(file, offset) | (byte_at(file, offset + 1) << 8);
  if (length > kMaxTextLength) return {{}, ErrorCode::kBadRecordLength};
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(byte_at(file, offset + 2 + static_cast<double>(i))));
  }
  return {text, std::nullopt};
}

// Whole numbers, halves and fractions near the records of the file; any float bits too where a
// huge number costs nothing (reads: the fake file grows only by writes).
Single record_number(FuzzedDataProvider& input, int most, bool any_bits) {
  switch (input.ConsumeIntegralInRange(0, any_bits ? 3 : 2)) {
    case 0:
      return static_cast<Single>(input.ConsumeIntegralInRange(-2, most));
    case 1:
      return static_cast<Single>(input.ConsumeIntegralInRange(-2, most)) + 0.5f;
    case 2:
      return static_cast<Single>(input.ConsumeIntegralInRange(-2, most)) +
             input.ConsumeFloatingPointInRange(-1.0f, 1.0f);
    default:
      return std::bit_cast<Single>(input.ConsumeIntegral<std::uint32_t>());
  }
}

class Run {
 public:
  explicit Run(std::string file) : model_(file) {
    env_.files[std::string(kDataFileName)] = std::move(file);
  }

  void open() { data_.emplace(env_, FileMode::kReadWriteCompat); }
  void fail_operation_after(int operations) {
    if (operations > 0) env_.fail_at = env_.operations + operations;
    env_.fail_with = kInjectedFailure;
  }

  void check_count() {
    const ExpectedRead expected = expected_read(model_, 1);
    Single count = 0;
    const auto code = test::raised_code([&] { count = read_count(*data_); });
    if (injected(code)) return;
    FUZZ_CHECK(code == expected.failure);
    FUZZ_CHECK(std::isfinite(count));
    if (!code) FUZZ_CHECK(count == to_number(expected.text));
  }

  void check_read(Single record) {
    const ExpectedRead expected = expected_read(model_, record);
    std::string text;
    const auto code = test::raised_code([&] { text = data_->read(record); });
    if (injected(code)) return;
    FUZZ_CHECK(code == expected.failure);
    FUZZ_CHECK(text.size() <= kMaxTextLength);
    FUZZ_CHECK(text == expected.text);
  }

  void check_write(Single record, const std::string& text) {
    const double number = std::nearbyint(static_cast<double>(record));
    const bool bad_number = !(number >= 1);
    const bool bad_length = text.size() > kMaxTextLength;
    const auto code = test::raised_code([&] { data_->write(record, text); });
    if (!injected(code)) {
      FUZZ_CHECK(code.has_value() == (bad_number || bad_length));
      if (code) {
        FUZZ_CHECK((*code == ErrorCode::kBadRecordNumber && bad_number) ||
                   (*code == ErrorCode::kBadRecordLength && bad_length));
      } else {
        write_model(static_cast<std::size_t>(number - 1) * kRecordLength, text);
      }
    }
    // A refused or failed write leaves every byte as it was.
    FUZZ_CHECK(*env_.find(kDataFileName) == model_);
  }

 private:
  // The file operation chosen to fail fails once, with its code; nothing else may come of it.
  bool injected(std::optional<ErrorCode> code) {
    if (code != kInjectedFailure) return false;
    FUZZ_CHECK(env_.fail_at && env_.operations == *env_.fail_at);
    return true;
  }

  void write_model(std::size_t offset, const std::string& text) {
    std::string bytes{static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
    bytes += text;
    if (model_.size() < offset + bytes.size()) model_.resize(offset + bytes.size(), '\0');
    model_.replace(offset, bytes.size(), bytes);
  }

  test::FakeEnv env_;
  std::string model_;
  std::optional<DataFile> data_;
};

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace murmlix;
  FuzzedDataProvider input(data, size);
  const int gap_records = input.ConsumeIntegralInRange(0, kMostGapRecords);
  const int failing_operation = input.ConsumeIntegralInRange(0, kMostOperations);
  const int operations = input.ConsumeIntegralInRange(1, kMostOperations);
  struct Operation {
    bool write;
    Single record;
    std::string text;
  };
  std::vector<Operation> script;
  for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
    const bool write = input.ConsumeIntegralInRange(0, 7) == 0;
    const Single record = write ? record_number(input, kMostWrittenRecord, false)
                                : record_number(input, 2 * kMostGapRecords, true);
    std::string text;
    if (write) {
      const auto length = input.ConsumeIntegralInRange<std::size_t>(0, kMaxTextLength + 10);
      text.assign(length, static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
    }
    script.push_back({write, record, std::move(text)});
  }
  std::string file(static_cast<std::size_t>(gap_records) * kRecordLength, '\0');
  file += input.ConsumeRemainingBytesAsString();

  Run run(std::move(file));
  run.open();
  run.fail_operation_after(failing_operation);
  run.check_count();
  for (const Operation& operation : script) {
    if (operation.write) {
      run.check_write(operation.record, operation.text);
    } else {
      run.check_read(operation.record);
    }
  }
  return 0;
}
