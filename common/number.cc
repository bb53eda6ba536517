#include "common/number.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/ascii.h"

namespace murmlix {

namespace {

constexpr int kSignificantDigits = 7;
constexpr std::int32_t kWholeLimit = 10'000'000;  // first whole number with 8 digits

// Longest number text: "-1.234568E-45 " fits with room to spare.
constexpr std::size_t kTextCapacity = kPrintFormCapacity;

// A float's exact decimal expansion has at most 112 significant digits, so this many digits
// after the first leave nothing rounded away.
constexpr int kExactPrecision = 120;

char* write_digits(char* out, std::string_view digits) {
  for (char c : digits) *out++ = c;
  return out;
}

char* write_zeros(char* out, int count) {
  for (int i = 0; i < count; ++i) *out++ = '0';
  return out;
}

// Lays out significant digits (no trailing zeros) whose last digit has the power of ten
// `last_power`, fixed-point while that stays within 7 places either side, else with E.
char* compose(char* out, std::string_view digits, int last_power) {
  const int count = static_cast<int>(digits.size());
  const int whole_digits = count + last_power;
  if (std::abs(last_power) <= kSignificantDigits && whole_digits <= kSignificantDigits) {
    if (last_power >= 0) return write_zeros(write_digits(out, digits), last_power);
    if (whole_digits > 0) {
      out = write_digits(out, digits.substr(0, whole_digits));
      *out++ = '.';
      return write_digits(out, digits.substr(whole_digits));
    }
    *out++ = '.';
    return write_digits(write_zeros(out, -whole_digits), digits);
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    out = write_digits(out, digits.substr(1));
  }
  const int first_power = whole_digits - 1;
  *out++ = 'E';
  *out++ = first_power < 0 ? '-' : '+';
  const int magnitude = std::abs(first_power);
  if (magnitude < 10) *out++ = '0';
  return std::to_chars(out, out + 4, magnitude).ptr;
}

// Whole numbers below ten million have at most 7 digits, so they print as they are.
char* write_whole(char* out, std::int32_t whole) { return std::to_chars(out, out + 8, whole).ptr; }

// Rounds the exact decimal value to 7 significant digits, a first dropped digit of 5 or more
// rounding up (not to even: the exact expansion decides, not the binary neighbours).
char* write_rounded(char* out, double magnitude) {
  char exact[kExactPrecision + 16];
  // snprintf, not the floating-point to_chars, whose rounding-mode calls pull the maths library
  // into every program's start-up for a path that only fractions take.
  const char* end = exact + std::snprintf(exact, sizeof exact, "%.*e", kExactPrecision, magnitude);
  // Layout d.ddd...e±XX: the kept digits are exact[0] and exact[2..7], the first dropped exact[8].
  std::int32_t kept = exact[0] - '0';
  for (int i = 2; i < kSignificantDigits + 1; ++i) kept = kept * 10 + (exact[i] - '0');
  const char* exponent_sign = exact + kExactPrecision + 3;
  int first_power = 0;
  std::from_chars(exponent_sign + 1, end, first_power);
  if (*exponent_sign == '-') first_power = -first_power;
  if (exact[kSignificantDigits + 1] >= '5' && ++kept == kWholeLimit) {
    kept /= 10;
    ++first_power;
  }
  int last_power = first_power - (kSignificantDigits - 1);
  while (kept % 10 == 0) {
    kept /= 10;
    ++last_power;
  }
  char digits[kSignificantDigits + 1];
  const auto digits_end = std::to_chars(digits, digits + sizeof digits, kept).ptr;
  return compose(out, std::string_view(digits, digits_end - digits), last_power);
}

char* write_decimal(char* out, Single value) {
  // No conversion here yields NaN; should one arrive anyway it prints as zero, not as garbage.
  if (std::isnan(value)) return write_whole(out, 0);
  // Conversions saturate, so infinity only arrives from outside; it prints as the largest value.
  const double magnitude = std::isinf(value) ? FLT_MAX : std::fabs(static_cast<double>(value));
  if (magnitude < kWholeLimit &&
      magnitude == static_cast<double>(static_cast<std::int32_t>(magnitude))) {
    return write_whole(out, static_cast<std::int32_t>(magnitude));
  }
  return write_rounded(out, magnitude);
}

char* write_signed(char* out, Single value) {
  *out++ = value < 0 ? '-' : ' ';
  return write_decimal(out, value);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Steps through a number text, passing over the blanks that may stand anywhere inside it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character that is not a blank, or '\0' at the end.
  char peek() {
    while (position_ < text_.size() && is_blank(text_[position_])) ++position_;
    return position_ < text_.size() ? text_[position_] : '\0';
  }

  void advance() { ++position_; }

  bool take_either(char upper) {
    const char c = peek();
    if (ascii_upper(c) != upper) return false;
    advance();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

int radix_digit(char c, int radix) {
  int digit = radix;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  return digit < radix ? digit : -1;
}

Single saturate(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<Single>(value);
}

// Hexadecimal or octal digits as a non-negative value. Bits beyond 64 only count as a scale
// and a sticky bit, which still rounds correctly to 24 bits.
Single read_radix(Reader& reader, int bits_per_digit) {
  const int radix = 1 << bits_per_digit;
  std::uint64_t bits = 0;
  int dropped_bits = 0;
  for (int digit; (digit = radix_digit(reader.peek(), radix)) >= 0; reader.advance()) {
    if ((bits >> (64 - bits_per_digit)) == 0) {
      bits = (bits << bits_per_digit) | static_cast<std::uint64_t>(digit);
    } else {
      bits |= digit != 0 ? 1 : 0;
      // Past 2^(64+200) the result saturates anyway; stop counting before an int could overflow.
      if (dropped_bits < 200) dropped_bits += bits_per_digit;
    }
  }
  double value = static_cast<Single>(bits);
  for (int i = 0; i < dropped_bits; ++i) value *= 2;  // exact, and no maths library
  return saturate(value);
}

// The significant digits of a decimal text; value = digits * 10^scale.
struct DecimalDigits {
  // A float halfway point has at most 113 significant digits, so 120 kept digits and a sticky
  // nonzero digit for the rest round exactly as the whole text would.
  static constexpr int kKept = 120;
  char kept[kKept];
  int count = 0;
  bool sticky = false;
  bool any_digit = false;
  std::int64_t scale = 0;
  std::uint64_t leading = 0;  // the first 19 digits as an integer, for the whole-number shortcut

  void add(char digit, bool after_point) {
    any_digit = true;
    if (count == 0 && digit == '0') {
      if (after_point) --scale;
      return;
    }
    if (count < kKept) {
      if (count < 19) leading = leading * 10 + static_cast<std::uint64_t>(digit - '0');
      kept[count++] = digit;
      if (after_point) --scale;
      return;
    }
    sticky = sticky || digit != '0';
    if (!after_point) ++scale;
  }
};

// Exponent digits accumulate only up to a bound far beyond any float, so no int overflows.
std::int64_t read_exponent(Reader& reader) {
  if (!reader.take_either('E') && !reader.take_either('D')) return 0;
  const bool negative = reader.peek() == '-';
  if (negative || reader.peek() == '+') reader.advance();
  std::int64_t exponent = 0;
  for (char c; (c = reader.peek()) >= '0' && c <= '9'; reader.advance()) {
    if (exponent < 1'000'000) exponent = exponent * 10 + (c - '0');
  }
  return negative ? -exponent : exponent;
}

Single read_decimal(Reader& reader) {
  const bool negative = reader.peek() == '-';
  if (negative || reader.peek() == '+') reader.advance();
  DecimalDigits digits;
  bool after_point = false;
  for (char c;; reader.advance()) {
    c = reader.peek();
    if (c >= '0' && c <= '9') {
      digits.add(c, after_point);
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  if (!digits.any_digit) return 0;
  const std::int64_t power = digits.scale + read_exponent(reader);
  if (digits.count == 0) return 0;
  // Integers of up to 19 digits convert correctly rounded straight from binary.
  if (power == 0 && digits.count <= 19) {
    const Single magnitude = static_cast<Single>(digits.leading);
    return negative ? -magnitude : magnitude;
  }
  // Otherwise hand strtof a clean "digits[1]e±power": correctly rounded and locale-free.
  char text[DecimalDigits::kKept + 32];
  char* out = write_digits(text, std::string_view(digits.kept, digits.count));
  if (digits.sticky) *out++ = '1';
  const std::int64_t clamped =
      std::clamp<std::int64_t>(power - (digits.sticky ? 1 : 0), -1000, 1000);
  *out++ = 'e';
  out = std::to_chars(out, out + 8, clamped).ptr;
  *out = '\0';
  const double magnitude = std::strtof(text, nullptr);
  return saturate(negative ? -magnitude : magnitude);
}

}  // namespace

double floor_whole(double value) {
  // From 2^52 on every double is whole; NaN and infinities pass through unchanged.
  if (!(std::fabs(value) < 0x1p52)) return value;
  const double truncated = static_cast<double>(static_cast<std::int64_t>(value));
  return truncated > value ? truncated - 1 : truncated;
}

double round_half_even(Single value) {
  const double exact = value;
  const double below = floor_whole(exact);
  const double fraction = exact - below;  // exact: a float has no bits below 2^-149
  // Halves only exist below 2^23, where below fits an integer.
  if (fraction == 0.5) return static_cast<std::int64_t>(below) % 2 == 0 ? below : below + 1;
  return fraction > 0.5 ? below + 1 : below;
}

std::string decimal_text(Single value) {
  char text[kTextCapacity];
  return std::string(text, write_decimal(text, value));
}

std::string print_form(Single value) {
  char text[kPrintFormCapacity];
  return std::string(text, write_print_form(text, value));
}

char* write_print_form(char* out, Single value) {
  char* end = write_signed(out, value);
  *end++ = ' ';
  return end;
}

std::string text_form(Single value) {
  char text[kTextCapacity];
  return std::string(text, write_signed(text, value));
}

Single to_number(std::string_view text) {
  Reader reader(text);
  if (reader.peek() == '&') {
    reader.advance();
    if (reader.take_either('H')) return read_radix(reader, 4);
    if (reader.take_either('O')) return read_radix(reader, 3);
    return 0;
  }
  return read_decimal(reader);
}

}  // namespace murmlix
