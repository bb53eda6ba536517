/*
 * Checks the UTF-8 form of code page 437 bytes, first against chosen glyphs, then for all 256
 * values. The second check decodes each entry strictly, so a malformed or multi-character entry
 * fails.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace murmlix {
namespace {

TEST(Cp437Test, KnownGlyphs) {
  const struct {
    unsigned char byte;
    std::string_view utf8;
  } cases[] = {
      {0x01, "\xE2\x98\xBA"},  // ☺
      {0x1B, "\xE2\x86\x90"},  // ←
      {0x41, "A"},
      {0x7F, "\xE2\x8C\x82"},  // ⌂
      {0x80, "\xC3\x87"},      // Ç
      {0xB0, "\xE2\x96\x91"},  // ░
      {0xC9, "\xE2\x95\x94"},  // ╔
      {0xDB, "\xE2\x96\x88"},  // █
      {0xE1, "\xC3\x9F"},      // ß
      {0xFB, "\xE2\x88\x9A"},  // √
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_utf8(c.byte), c.utf8) << int{c.byte};
}

// Decodes one UTF-8 code point strictly (shortest form, no surrogates); -1 if the text is not
// exactly one.
long single_code_point(std::string_view text) {
  if (text.empty()) return -1;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The leading bits give the length; a continuation byte or a lead of F8h and up gives 0 and is
  // refused.
  const std::size_t size = lead < 0x80         ? 1
                           : lead >> 5 == 0x6  ? 2
                           : lead >> 4 == 0xE  ? 3
                           : lead >> 3 == 0x1E ? 4
                                               : 0;
  if (size == 0 || text.size() != size) return -1;
  // The mask keeps the payload of the lead byte. For E2 98 BA it is 0Fh, leaving 2; adding 18h and
  // 3Ah, six bits each, gives 263Ah.
  long code_point = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = code_point << 6 | (next & 0x3F);
  }
  // Indexed by size, with entry 0 unused: C0 80 decodes to 0, below 80h, and is refused as
  // overlong.
  const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < smallest[size] || code_point > 0x10FFFF) return -1;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return -1;
  return code_point;
}

TEST(Cp437Test, EveryByteIsOneDistinctPrintableCodePoint) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const long code_point = single_code_point(cp437_utf8(static_cast<unsigned char>(byte)));
    ASSERT_NE(code_point, -1) << byte;
    // Refuses control codes, 7Fh to 9Fh included; A0h must pass, being the glyph of FFh.
    EXPECT_FALSE(code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) << byte;
    // 00h shows as a blank, the same as 20h; every other glyph is its own.
    if (byte != 0) {
      EXPECT_TRUE(seen.insert(code_point).second) << byte;
    }
  }
  EXPECT_EQ(cp437_utf8(0), " ");
}

}  // namespace
}  // namespace murmlix
