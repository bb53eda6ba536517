// Numbers are single precision; this module owns every conversion between them and text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace murmlix {

using Single = float;

// The largest whole number not above value.
double floor_whole(double value);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_half_even(Single value);

// The decimal text: 7 significant digits, e.g. "6", ".5", ".0001", "1.234568E+07", "1.5E-07".
std::string decimal_text(Single value);

// Sign place ("-" or blank), decimal text, one blank: how a number prints to a channel.
std::string print_form(Single value);
// The same written at out, which has room for kPrintFormCapacity bytes; returns its end. A
// listing of a million lines builds no string per number.
inline constexpr std::size_t kPrintFormCapacity = 24;
char* write_print_form(char* out, Single value);

// Sign place and decimal text, no trailing blank: how a number becomes a stored text (" 7").
std::string text_form(Single value);

// Text to number: blanks, tabs, CR and LF skipped anywhere; sign, digits, point, E/D exponent;
// "&H" / "&O" prefixes; the first other character ends it; no digits gives 0.
Single to_number(std::string_view text);

}  // namespace murmlix
