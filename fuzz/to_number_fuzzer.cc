// Text to number on arbitrary texts: the result is always finite, blanks anywhere change
// nothing, and it is the correctly rounded value of the text's number, as the C library's strtof
// reads it (overflow saturating at the largest single), including "&H" and "&O" forms. Random
// texts seldom come near the hard cases of rounding, so the input also spells, from float bits,
// the exact halfway point between two floats, just above or below it, or with its digits
// shifted behind zeros and a compensating exponent.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/number.h"
#include "fuzz/fuzz_check.h"

namespace murmlix {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_either(char c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

std::string without_blanks(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (!is_blank(c)) result.push_back(c);
  }
  return result;
}

// strtof's result, overflow held at the largest single as the conversion promises.
Single library_value(const std::string& text) {
  const float value = std::strtof(text.c_str(), nullptr);
  if (std::isinf(value)) return std::signbit(value) ? -FLT_MAX : FLT_MAX;
  return value;
}

std::size_t run_of(std::string_view text, std::size_t from, bool (*in_run)(char)) {
  std::size_t end = from;
  while (end < text.size() && in_run(text[end])) ++end;
  return end - from;
}

// Octal digits as the hexadecimal digits of the same bits.
std::string octal_as_hex(std::string_view octal) {
  std::string bits;
  for (char c : octal) {
    const int digit = c - '0';
    for (int bit = 2; bit >= 0; --bit) bits.push_back(((digit >> bit) & 1) != 0 ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    hex.push_back("0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)]);
  }
  return hex;
}

Single radix_reference(std::string_view text) {
  if (text.size() < 2) return 0;
  const std::string_view rest = text.substr(2);
  if (is_either(text[1], 'H')) {
    const std::size_t digits = run_of(rest, 0, is_hex_digit);
    return digits == 0 ? 0 : library_value("0x" + std::string(rest.substr(0, digits)));
  }
  if (is_either(text[1], 'O')) {
    const std::size_t digits = run_of(rest, 0, is_octal_digit);
    return digits == 0 ? 0 : library_value("0x" + octal_as_hex(rest.substr(0, digits)));
  }
  return 0;
}

// The number the text (blanks removed) spells, read by the C library.
Single reference_value(std::string_view text) {
  if (!text.empty() && text[0] == '&') return radix_reference(text);
  std::size_t position = 0;
  std::string number;
  if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
    number.push_back(text[position++]);
  }
  const std::size_t whole = run_of(text, position, is_digit);
  number += text.substr(position, whole);
  position += whole;
  std::size_t fraction = 0;
  if (position < text.size() && text[position] == '.') {
    fraction = run_of(text, ++position, is_digit);
    number += "." + std::string(text.substr(position, fraction));
    position += fraction;
  }
  if (whole + fraction == 0) return 0;
  if (position < text.size() &&
      (is_either(text[position], 'E') || is_either(text[position], 'D'))) {
    ++position;
    std::string sign;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
      sign = text[position++];
    }
    const std::size_t exponent = run_of(text, position, is_digit);
    if (exponent > 0) number += "e" + sign + std::string(text.substr(position, exponent));
  }
  return library_value(number);
}

// The exact decimal digits of a halfway point (no trailing zeros) and the power of ten of
// the first: the midpoint of two floats has 25 bits, so a double holds it exactly.
struct Decimal {
  std::string digits;
  int first_power = 0;
};

Decimal halfway_above(float value) {
  const float magnitude = std::fabs(value);
  const double next = magnitude == FLT_MAX ? 0x1p128 : std::nextafter(magnitude, FLT_MAX);
  const double halfway = (static_cast<double>(magnitude) + next) / 2;
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.130e", halfway);  // past the 113 digits a halfway has
  const char* e = std::strchr(exact, 'e');
  Decimal decimal{std::string(1, exact[0]) + std::string(std::string_view(exact + 2, e)),
                  std::atoi(e + 1)};
  decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
  return decimal;
}

// A text near a halfway point, shaped by the input's bytes after the float bits.
std::string near_halfway(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits;
  std::memcpy(&bits, data, sizeof bits);
  const float value = std::bit_cast<float>(bits);
  if (!std::isfinite(value)) return {};
  Decimal decimal = halfway_above(value);
  const std::uint8_t shape = data[4];
  const std::size_t count = size > 5 ? data[5] : 0;
  switch (shape % 4) {
    case 1:  // above by a digit far behind, past any digits a reader might keep
      decimal.digits += std::string(count, '0') + "1";
      break;
    case 2:  // below: the last digit one less, then nines
      --decimal.digits.back();
      decimal.digits += std::string(count, '9');
      break;
    case 3:  // the same value behind zeros, the exponent making up for them
      decimal.digits.insert(0, count, '0');
      decimal.first_power += static_cast<int>(count);
      break;
    default:  // the halfway point itself: ties go to the even float
      break;
  }
  std::string text = value < 0 ? "-" : "";
  text += decimal.digits.substr(0, 1) + "." + decimal.digits.substr(1);
  return text + "E" + std::to_string(decimal.first_power);
}

void check_text(std::string_view text) {
  const Single value = to_number(text);
  FUZZ_CHECK(std::isfinite(value));
  const std::string packed = without_blanks(text);
  FUZZ_CHECK(std::bit_cast<std::uint32_t>(to_number(packed)) ==
             std::bit_cast<std::uint32_t>(value));
  // Zero's sign is no part of a number's value here: "-0" and "0" both print " 0".
  FUZZ_CHECK(value == reference_value(packed));
}

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace murmlix;
  check_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 5) check_text(near_halfway(data, size));
  return 0;
}
