// The print form of arbitrary float bits, read back by the conversion and printed again: the
// second text equals the first, except next to a power of ten that is no float, where the text
// settles after one pass (" 1E+28" reads back as the float below 1e28, " 9.999999E+27"). Of all
// floats only four around 1E+28 and four around 1E-38 (and their negatives) do that; the seeds
// hold one of each.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/number.h"
#include "fuzz/fuzz_check.h"

namespace murmlix {
namespace {

// The significant digits of a text form (" 1E+28" -> "1", "-.0012" -> "12").
std::string significant_digits(const std::string& text) {
  std::string digits;
  for (char c : text.substr(
           1, text.find('E') == std::string::npos ? std::string::npos : text.find('E') - 1)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Whether |value| lies below the power of ten the text spells, by its exact decimal expansion.
bool below_power_of(const std::string& power_text, Single value) {
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", std::fabs(static_cast<double>(value)));
  char power[64];
  std::snprintf(power, sizeof power, "%.0e", std::fabs(std::strtod(power_text.c_str(), nullptr)));
  const int value_exponent = std::atoi(std::strchr(exact, 'e') + 1);
  const int power_exponent = std::atoi(std::strchr(power, 'e') + 1);
  return value_exponent == power_exponent - 1 && exact[0] == '9';
}

bool settles_below_power_of_ten(const std::string& first, Single read_back,
                                const std::string& second) {
  return significant_digits(first) == "1" && below_power_of(first, read_back) &&
         second[0] == first[0] && text_form(to_number(second)) == second;
}

void check_round_trip(Single value) {
  const std::string first = text_form(value);
  FUZZ_CHECK(print_form(value) == first + " ");
  FUZZ_CHECK(first[0] == (value < 0 ? '-' : ' '));
  FUZZ_CHECK(first.size() <= std::string_view("-1.234568E-45").size());
  const Single read_back = to_number(first);
  FUZZ_CHECK(std::isfinite(read_back));
  if (std::isnan(value)) {
    FUZZ_CHECK(read_back == 0);
  } else {
    // Seven digits are off by at most half a unit of the seventh, then rounded to a float.
    const double magnitude = std::isinf(value) ? FLT_MAX : std::fabs(static_cast<double>(value));
    const double error =
        std::fabs(static_cast<double>(read_back) - std::copysign(magnitude, value));
    FUZZ_CHECK(error <= 5.7e-7 * magnitude + 0x1p-149);
  }
  const std::string second = text_form(read_back);
  if (second != first) FUZZ_CHECK(settles_below_power_of_ten(first, read_back, second));
}

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data + at, sizeof bits);
    murmlix::check_round_trip(std::bit_cast<murmlix::Single>(bits));
  }
  return 0;
}
