// The serial device-text parser on arbitrary texts: it either refuses with Bad file name or
// gives settings within their ranges, and letter case and blanks after "COM1:" change nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fuzz/fuzz_check.h"
#include "murmlix/serial/device_text.h"

namespace murmlix {
namespace {

constexpr std::array kSpeeds = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};
constexpr int kLongestTimeoutMs = 65535;
constexpr int kDsrTimeoutMs = 1000;

// A refusal becomes an empty optional, so two refused texts compare equal below. A Failure with
// another code aborts, and any other exception type escapes to the fuzzer as a crash.
std::optional<PortSettings> parsed(std::string_view text) {
  try {
    return parse_device_text(text);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.code() == ErrorCode::kBadFileName);
    return std::nullopt;
  }
}

void check_ranges(const PortSettings& settings) {
  const LineSettings& line = settings.line;
  FUZZ_CHECK(std::find(kSpeeds.begin(), kSpeeds.end(), line.speed) != kSpeeds.end());
  // The range test relies on kNone and kSpace being the lowest and highest enumerators.
  FUZZ_CHECK(line.parity >= Parity::kNone && line.parity <= Parity::kSpace);
  FUZZ_CHECK(line.data_bits >= 5 && line.data_bits <= 8);
  FUZZ_CHECK(line.stop_bits >= StopBits::kOne && line.stop_bits <= StopBits::kTwo);
  FUZZ_CHECK(settings.cts_timeout_ms >= 0 && settings.cts_timeout_ms <= kLongestTimeoutMs);
  FUZZ_CHECK(settings.cd_timeout_ms >= 0 && settings.cd_timeout_ms <= kLongestTimeoutMs);
  FUZZ_CHECK(settings.dsr_timeout_ms == kDsrTimeoutMs);
  // The longer of the two timeouts counts tenfold: a CD timeout of 0 gives 10000 ms, 65535 gives
  // 655350 ms.
  FUZZ_CHECK(settings.open_wait_ms() == 10 * std::max(settings.cd_timeout_ms, kDsrTimeoutMs));
}

std::string lower_case(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Plain ASCII arithmetic, independent of the locale, leaves bytes from 80h up as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// The text with the blanks and tabs after the device name taken out.
std::string packed_fields(std::string_view text) {
  std::string result(text.substr(0, 5));
  // The clamp matters for short texts: substr throws when its start lies past the end, so a 3-byte
  // text starts at 3 and adds nothing.
  for (char c : text.substr(std::min<std::size_t>(5, text.size()))) {
    if (c != ' ' && c != '\t') result.push_back(c);
  }
  return result;
}

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace murmlix;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<PortSettings> settings = parsed(text);
  if (settings) {
    FUZZ_CHECK(lower_case(text.substr(0, 5)) == "com1:");
    check_ranges(*settings);
  }
  // Comparing optionals demands the same outcome: both refused, or both accepted with equal
  // settings.
  FUZZ_CHECK(parsed(lower_case(text)) == settings);
  FUZZ_CHECK(parsed(packed_fields(text)) == settings);
  return 0;
}
