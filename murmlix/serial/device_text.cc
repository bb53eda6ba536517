/*
 * Turns the text that opens COM1 into PortSettings. parse_device_text checks the device name, has
 * fields_of cut the rest at the commas, and passes the first four fields to one converter each and
 * the others to apply_option. An empty field among the first four keeps its default, and whatever
 * a converter does not know raises kBadFileName, so no partly read settings get out.
 */
#include "murmlix/serial/device_text.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/error.h"

namespace murmlix {
namespace {

constexpr std::string_view kDeviceName = "COM1:";
constexpr std::array kSpeeds = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};
constexpr int kLongestTimeoutMs = 65535;

// The fields after the device name, upper-cased, blanks and tabs dropped.
std::vector<std::string> fields_of(std::string_view text) {
  // Starts with one empty field and adds one per comma, so there is always a first field:
  // "110,,,1" gives 110, two empty ones and 1.
  std::vector<std::string> fields(1);
  for (char c : ascii_upper(text)) {
    if (c == ',') {
      fields.emplace_back();
    } else if (c != ' ' && c != '\t') {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// Decimal digits only (none is no number), at most kLongestTimeoutMs.
int whole_number(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that does not fit, so the end must be reached: "1e3"
  // stops at the e and is refused. No digits or a number too large for int give an error, and the
  // minus sign it accepts is caught by the sign check.
  if (error != std::errc() || end != digits.data() + digits.size() || value < 0 ||
      value > kLongestTimeoutMs) {
    raise(ErrorCode::kBadFileName);
  }
  return value;
}

int speed_of(std::string_view field) {
  int speed = whole_number(field);
  if (std::find(kSpeeds.begin(), kSpeeds.end(), speed) == kSpeeds.end()) {
    raise(ErrorCode::kBadFileName);
  }
  return speed;
}

Parity parity_of(std::string_view field) {
  if (field == "N") return Parity::kNone;
  if (field == "O") return Parity::kOdd;
  if (field == "E") return Parity::kEven;
  if (field == "M") return Parity::kMark;
  if (field == "S") return Parity::kSpace;
  raise(ErrorCode::kBadFileName);
}

int data_bits_of(std::string_view field) {
  // One character only, so "78" is refused instead of being read as 7.
  if (field.size() != 1 || field[0] < '5' || field[0] > '8') raise(ErrorCode::kBadFileName);
  return field[0] - '0';
}

// Compared as text, not as numbers: "1.0" is refused.
StopBits stop_bits_of(std::string_view field) {
  if (field == "1") return StopBits::kOne;
  if (field == "1.5") return StopBits::kOneAndHalf;
  if (field == "2") return StopBits::kTwo;
  raise(ErrorCode::kBadFileName);
}

void apply_option(std::string_view field, PortSettings& settings) {
  // Matched whole, so "ASCII" falls through to the error. CS and CD are prefixes, and with no
  // digits behind them whole_number refuses the empty rest.
  if (field == "ASC") {
    settings.ascii = true;
  } else if (field.starts_with("CS")) {
    settings.cts_timeout_ms = whole_number(field.substr(2));
  } else if (field.starts_with("CD")) {
    settings.cd_timeout_ms = whole_number(field.substr(2));
  } else {
    raise(ErrorCode::kBadFileName);
  }
}

}  // namespace

PortSettings parse_device_text(std::string_view text) {
  // A text shorter than the name gives a shorter piece that cannot match, so the cut after the
  // name never starts past the end.
  if (!equal_ignoring_case(text.substr(0, kDeviceName.size()), kDeviceName))
    raise(ErrorCode::kBadFileName);
  std::vector<std::string> fields = fields_of(text.substr(kDeviceName.size()));
  // Makes fields 0 to 3 exist even for a bare "COM1:"; added ones are empty and mean the default.
  fields.resize(std::max<std::size_t>(fields.size(), 4));

  PortSettings settings;
  LineSettings& line = settings.line;
  if (!fields[0].empty()) line.speed = speed_of(fields[0]);
  if (!fields[1].empty()) line.parity = parity_of(fields[1]);
  if (!fields[2].empty()) line.data_bits = data_bits_of(fields[2]);
  if (!fields[3].empty()) {
    line.stop_bits = stop_bits_of(fields[3]);
  } else if (line.speed == 75 || line.speed == 110) {
    line.stop_bits = StopBits::kTwo;
  }
  // Empty options are refused, so "COM1:,,,," fails while "COM1:,,," does not. A repeated option
  // overwrites the earlier value.
  for (std::size_t i = 4; i < fields.size(); ++i) apply_option(fields[i], settings);
  return settings;
}

}  // namespace murmlix
