// Reading back the UTF-8 a renderer wrote.
#pragma once

#include <string_view>

namespace murmlix::test {

// The code point of one UTF-8 character of at most three bytes (every CP437 glyph is).
inline char32_t decode_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1) return byte(0);
  if (text.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

}  // namespace murmlix::test
