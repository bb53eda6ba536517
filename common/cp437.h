// Code page 437 glyphs as Unicode.
#pragma once

#include <string_view>

namespace murmlix {

// The UTF-8 encoding of the glyph of a CP437 byte (0x01 is a smiley, 0xE1 is "ß", 0xDB a block).
std::string_view cp437_utf8(unsigned char byte);

// The byte itself, for a terminal that shows CP437 bytes as they are; a control byte (00h-1Fh,
// 7Fh) becomes "?" so that nothing drawn can drive the terminal.
std::string_view cp437_raw(unsigned char byte);

}  // namespace murmlix
