#include "common/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace murmlix {
namespace {

struct PrintCase {
  Single value;
  const char* text;
};

TEST(PrintForm, SevenSignificantDigitsFixedOrWithExponent) {
  const PrintCase cases[] = {
      {6, " 6 "},
      {-6, "-6 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {100, " 100 "},
      {2.5f, " 2.5 "},
      {-2.5f, "-2.5 "},
      {0.5f, " .5 "},
      {0.0001f, " .0001 "},
      {0.1f, " .1 "},
      {0.1234567f, " .1234567 "},
      {123.456f, " 123.456 "},
      {1000000, " 1000000 "},
      {9999999, " 9999999 "},
      {-9999999, "-9999999 "},
      {10000000, " 1E+07 "},
      {12345678, " 1.234568E+07 "},
      {-12345678, "-1.234568E+07 "},
      {16777216, " 1.677722E+07 "},
      {1.5e-7f, " 1.5E-07 "},
      {0.01234567f, " 1.234567E-02 "},
      {3.4028235e38f, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {1e-45f, " 1.401298E-45 "},
      // The 8th digit is exactly 5 with nothing after it: rounds up, not to the even 1234568.
      {1234568.5f, " 1234569 "},
      {8388607.5f, " 8388608 "},
      // Exactly 1.000491499900817...: the 8th digit is 4, so the 9s after it must not round it up.
      {1.0004914999008179f, " 1.000491 "},
      // Carries that add a digit: 0.00999999977..., 9.99999997e-7 and 99999997952.
      {0.01f, " .01 "},
      {1e-6f, " .000001 "},
      {99999997952.0f, " 1E+11 "},
      // 9999999.5 is no float: it is stored as 10000000; 99999995 is stored as 99999992.
      {9999999.5f, " 1E+07 "},
      {99999995.0f, " 9.999999E+07 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(print_form(c.value), c.text) << "value " << c.value;
  }
}

TEST(PrintForm, TextFormAndDecimalTextDropTheBlanks) {
  EXPECT_EQ(text_form(7), " 7");
  EXPECT_EQ(text_form(-3), "-3");
  EXPECT_EQ(text_form(0.5f), " .5");
  EXPECT_EQ(text_form(-0.0f), " 0");
  EXPECT_EQ(text_form(-1.5e-7f), "-1.5E-07");
  EXPECT_EQ(decimal_text(-2.5f), "2.5");
  EXPECT_EQ(decimal_text(0), "0");
  EXPECT_EQ(decimal_text(12345678), "1.234568E+07");
}

struct ReadCase {
  std::string text;
  Single value;
};

TEST(ToNumber, ReadsSignDigitsPointAndExponent) {
  const std::string midpoint_above_one = "1.000000059604644775390625";  // halfway to the next float
  const ReadCase cases[] = {
      {"", 0},
      {"-", 0},
      {".", 0},
      {"E5", 0},
      {"abc", 0},
      {"6", 6},
      {" 7", 7},
      {"+4", 4},
      {"-12", -12},
      {".5", 0.5f},
      {"-.25", -0.25f},
      {"12abc", 12},
      {"3.5.6", 3.5f},
      {"1E", 1},
      {"1e+2", 100},
      {"2D3", 2000},
      {"2d-3", 0.002f},
      {"1.5E-07", 1.5e-7f},
      {"0.1", 0.1f},
      {"3.402823E+38", 3.402823e38f},
      {"1E+28", 1e28f},
      {"000000000000000000000000000000012.5", 12.5f},
      // Blanks, tabs, CR and LF vanish wherever they stand.
      {" 1 2", 12},
      {"- 5", -5},
      {"1 E 2", 100},
      {"\t1\r\n2 . 5", 12.5f},
      // Correct rounding: ties go to even, anything past the tie goes up.
      {"16777217", 16777216},
      {"16777219", 16777220},
      {"123456789012345678901234567890", 1.2345679e29f},
      {midpoint_above_one, 1},
      {midpoint_above_one + "1", std::nextafter(1.0f, 2.0f)},
      {midpoint_above_one + std::string(150, '0') + "1", std::nextafter(1.0f, 2.0f)},
      {"1" + std::string(130, '0') + "E-130", 1},
      {"1E-45", 1e-45f},
      // Overflow saturates, underflow vanishes, and absurd exponents overflow nothing.
      {"1E39", FLT_MAX},
      {"-1E39", -FLT_MAX},
      {"3.4028236E+38", FLT_MAX},
      {"1E99999999999999999999", FLT_MAX},
      {"1E-99999999999999999999", 0},
      {"1E-50", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_number(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(ToNumber, ReadsHexadecimalAndOctal) {
  const ReadCase cases[] = {
      {"&H1F", 31},
      {"&hff", 255},
      {"&HFFFF", 65535},
      {" & H 1 0", 16},
      {"&H", 0},
      {"&HG", 0},
      {"&o17", 15},
      {"&O777", 511},
      {"&O8", 0},
      {"&X1", 0},
      {"-&H1", 0},
      // Past 64 bits the dropped digits still round: this is 2^80 + 2^56 + 1, just over a tie.
      {"&H1000001" + std::string(13, '0') + "1", 0x1.000002p80f},
      {"&H" + std::string(40, 'F'), FLT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_number(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<Single, double> cases[] = {
      {2.5f, 2},
      {3.5f, 4},
      {-2.5f, -2},
      {-3.5f, -4},
      {0.5f, 0},
      {1.5f, 2},
      {-1.5f, -2},
      {2.4999998f, 2},
      {2.5000002f, 3},
      {-0.4f, 0},
      {7, 7},
      {8388607.5f, 8388608},
      {8388606.5f, 8388606},
      {16777216, 16777216},
      {-FLT_MAX, -FLT_MAX},
  };
  for (const auto& [value, rounded] : cases) {
    EXPECT_EQ(round_half_even(value), rounded) << "value " << value;
  }
}

// Floats of every magnitude: raw bit patterns, whole numbers, and short decimal fractions.
std::vector<Single> varied_floats() {
  std::mt19937 bits(20240601);
  std::vector<Single> values;
  while (values.size() < 3000) {
    const Single raw = std::bit_cast<Single>(static_cast<std::uint32_t>(bits()));
    if (std::isfinite(raw)) values.push_back(raw);
    values.push_back(static_cast<Single>(bits() % 20'000'000) - 10'000'000);
    values.push_back(static_cast<Single>(bits() % 100'000) / 1000.0f);
  }
  return values;
}

TEST(RoundTrip, SevenDigitTextReadsBackToTheSameText) {
  for (Single value : varied_floats()) {
    const std::string text = text_form(value);
    EXPECT_EQ(text_form(to_number(text)), text) << "value " << value;
  }
}

TEST(RoundTrip, NearAPowerOfTenTheTextSettlesAfterOnePass) {
  // 1e28 is no float and the float nearest it lies below it, so a float that rounds up to
  // "1E+28" reads back as one that prints with 9s; that text then reads back to itself.
  const Single just_above_nearest = std::nextafter(1e28f, 2e28f);
  ASSERT_EQ(text_form(just_above_nearest), " 1E+28");
  const std::string settled = text_form(to_number(" 1E+28"));
  EXPECT_EQ(settled, " 9.999999E+27");
  EXPECT_EQ(text_form(to_number(settled)), settled);
}

}  // namespace
}  // namespace murmlix
