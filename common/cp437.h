// Code page 437 glyphs as Unicode.
#pragma once

#include <optional>
#include <string_view>

namespace murmlix {

// The UTF-8 encoding of the glyph of a CP437 byte (0x01 is a smiley, 0xE1 is "ß", 0xDB a block).
std::string_view cp437_utf8(unsigned char byte);

// The byte from 80h up whose glyph is code_point, or nullopt where none is: what a character
// typed on a UTF-8 terminal is stored as. Below 80h a glyph is ASCII or stands for a control
// byte, which a typed character must not become.
std::optional<unsigned char> cp437_byte_of(char32_t code_point);

// The byte itself, for a terminal that shows CP437 bytes as they are; a control byte (00h-1Fh,
// 7Fh) becomes "?" so that nothing drawn can drive the terminal.
std::string_view cp437_raw(unsigned char byte);

}  // namespace murmlix
