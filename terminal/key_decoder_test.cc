#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace murmlix {
namespace {

using Keys = std::vector<std::string>;

// PC scan codes written out here, so a wrong constant in the decoder shows.
std::string ext(int scan) { return {'\0', static_cast<char>(scan)}; }
const std::string kUp = ext(0x48), kDown = ext(0x50), kLeft = ext(0x4B), kRight = ext(0x4D);
const std::string kHome = ext(0x47), kEnd = ext(0x4F), kPgUp = ext(0x49), kPgDn = ext(0x51);
const std::string kIns = ext(0x52), kDel = ext(0x53), kF11 = ext(0x85), kF12 = ext(0x86);
const std::string kF[] = {"",        ext(0x3B), ext(0x3C), ext(0x3D), ext(0x3E), ext(0x3F),
                          ext(0x40), ext(0x41), ext(0x42), ext(0x43), ext(0x44)};
const std::string kShiftTab = ext(0x0F), kCtrlAt = ext(0x03), kUnknown = ext(0x00);
const std::string kEsc = "\x1b";

std::string visible(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte >= 0x21 && byte <= 0x7E) {
      text.push_back(static_cast<char>(byte));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", byte);
      text += hex;
    }
  }
  return text;
}

std::string visible(const Keys& keys) {
  std::string text;
  for (const auto& key : keys) text += "[" + visible(key) + "]";
  return text;
}

// Feeds the pieces as separate arrivals, taking the keys after each as the keyboard poll would.
// Between pieces a pause passes unless a lone ESC waits (the keyboard ends a pause only then);
// at the end the input stops, so a trailing lone ESC becomes the Escape key.
Keys decode(const std::vector<std::string>& pieces,
            KeyDecoder::Bytes bytes = KeyDecoder::Bytes::kRaw) {
  KeyDecoder decoder(bytes);
  Keys keys;
  auto take_all = [&] {
    while (decoder.has_key()) keys.push_back(decoder.take_key());
  };
  for (const auto& piece : pieces) {
    decoder.feed(piece);
    take_all();
    if (!decoder.awaits_pause()) decoder.on_pause();
    take_all();
  }
  decoder.on_pause();
  take_all();
  return keys;
}

TEST(KeyDecoderTest, DecodesTheSameHoweverTheBytesArrive) {
  const std::string digits29(29, '1');
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      // Ordinary bytes are keys of their own.
      {"a", {"a"}},
      {"\x03", {"\x03"}},
      {"\r", {"\r"}},
      {"\n", {"\n"}},
      {"\t", {"\t"}},
      {"\b", {"\b"}},
      {"\x7f", {"\b"}},
      {std::string(1, '\0'), {kCtrlAt}},
      {"\xb0\xff", {"\xb0", "\xff"}},
      // Cursor keys, CSI and SS3 forms.
      {"\x1b[A", {kUp}},
      {"\x1b[B", {kDown}},
      {"\x1b[C", {kRight}},
      {"\x1b[D", {kLeft}},
      {"\x1bOA", {kUp}},
      {"\x1bOB", {kDown}},
      {"\x1bOC", {kRight}},
      {"\x1bOD", {kLeft}},
      {"\x1b[H", {kHome}},
      {"\x1b[F", {kEnd}},
      {"\x1bOH", {kHome}},
      {"\x1bOF", {kEnd}},
      {"\x1b[1~", {kHome}},
      {"\x1b[7~", {kHome}},
      {"\x1b[4~", {kEnd}},
      {"\x1b[8~", {kEnd}},
      {"\x1b[2~", {kIns}},
      {"\x1b[3~", {kDel}},
      {"\x1b[5~", {kPgUp}},
      {"\x1b[6~", {kPgDn}},
      // Function keys: SS3, VT220 numbers, the Linux console.
      {"\x1bOP", {kF[1]}},
      {"\x1bOQ", {kF[2]}},
      {"\x1bOR", {kF[3]}},
      {"\x1bOS", {kF[4]}},
      {"\x1b[11~", {kF[1]}},
      {"\x1b[12~", {kF[2]}},
      {"\x1b[13~", {kF[3]}},
      {"\x1b[14~", {kF[4]}},
      {"\x1b[15~", {kF[5]}},
      {"\x1b[17~", {kF[6]}},
      {"\x1b[18~", {kF[7]}},
      {"\x1b[19~", {kF[8]}},
      {"\x1b[20~", {kF[9]}},
      {"\x1b[21~", {kF[10]}},
      {"\x1b[23~", {kF11}},
      {"\x1b[24~", {kF12}},
      {"\x1b[[A", {kF[1]}},
      {"\x1b[[B", {kF[2]}},
      {"\x1b[[C", {kF[3]}},
      {"\x1b[[D", {kF[4]}},
      {"\x1b[[E", {kF[5]}},
      // Modifiers are ignored.
      {"\x1b[1;5A", {kUp}},
      {"\x1b[1;2D", {kLeft}},
      {"\x1b[5;2~", {kPgUp}},
      {"\x1b[3;5~", {kDel}},
      {"\x1b[15;3~", {kF[5]}},
      {"\x1b[24;2~", {kF12}},
      {"\x1b[1;2P", {kF[1]}},
      {"\x1b[Z", {kShiftTab}},
      // Well-formed sequences of no key we know are consumed whole.
      {"\x1b[E", {kUnknown}},
      {"\x1b[25~", {kUnknown}},
      {"\x1b[99~", {kUnknown}},
      {"\x1b[~", {kUnknown}},
      {"\x1b[99999999999999999999~", {kUnknown}},
      {"\x1b[?1;2c", {kUnknown}},
      {"\x1b[2 q", {kUnknown}},
      {"\x1b[[Z", {kUnknown}},
      {"\x1bOx", {kUnknown}},
      {"\x1bOM", {kUnknown}},
      {"\x1b[<0;10;20M", {kUnknown}},
      {"\x1b[32;10;20M", {kUnknown}},
      {"\x1b[M !!", {kUnknown}},
      {"\x1b[M\x1b\xff\r", {kUnknown}},  // X10 mouse bytes are raw coordinates
      {"\x1b[200~hi\x1b[201~", {kUnknown, "h", "i", kUnknown}},
      // ESC before a byte that starts no sequence is the Escape key.
      {"\x1b", {kEsc}},
      {"ab\x1b", {"a", "b", kEsc}},
      {"\x1bx", {kEsc, "x"}},
      {"\x1b\r", {kEsc, "\r"}},
      {"\x1b\x7f", {kEsc, "\b"}},
      {"\x1b\x1b[A", {kEsc, kUp}},
      // A byte that cannot be inside a sequence breaks it off, then counts on its own.
      {"\x1b[1\x03", {kUnknown, "\x03"}},
      {"\x1b[1\x1b[B", {kUnknown, kDown}},
      {"\x1bO\r", {kUnknown, "\r"}},
      {"\x1b[[\x1b", {kUnknown, kEsc}},
      {"\x1b[\x7f", {kUnknown, "\b"}},
      {"\x1b[1\xe9", {kUnknown, "\xe9"}},
      // The longest sequence still decodes; one byte more and it is given up as one key,
      // swallowed through its final byte.
      {"\x1b[" + digits29 + "A", {kUp}},
      {"\x1b[" + digits29 + "1A", {kUnknown}},
      {"\x1b[" + digits29 + "1;2;3~x", {kUnknown, "x"}},
      {"\x1b[" + digits29 + "12\r", {kUnknown, "\r"}},
      // Keys in a row.
      {"\x1b[A\x1bOBq\x1b[6~", {kUp, kDown, "q", kPgDn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    EXPECT_EQ(visible(decode({c.bytes})), visible(c.keys));
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(visible(decode({c.bytes.substr(0, cut), c.bytes.substr(cut)})), visible(c.keys))
          << "cut after byte " << cut;
    }
    std::vector<std::string> single_bytes;
    for (char byte : c.bytes) single_bytes.emplace_back(1, byte);
    EXPECT_EQ(visible(decode(single_bytes)), visible(c.keys)) << "byte by byte";
  }
}

// On a UTF-8 console a typed character is the code page 437 byte of its glyph, however its
// bytes arrive; what has none is an unknown key, what is not UTF-8 is dropped byte by byte.
TEST(KeyDecoderTest, Utf8CharactersAreTheirCodePage437Bytes) {
  const struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"caf\xc3\xa9", {"c", "a", "f", "\x82"}},        // é
      {"\xe2\x96\x88\xe2\x96\x91", {"\xdb", "\xb0"}},  // █ ░
      {"\xc3\x9f\xc2\xa0", {"\xe1", "\xff"}},          // ß, no-break space
      {"\xe2\x98\xba", {kUnknown}},                    // ☺ stands for 01h: never a control
      {"\xe4\xb8\xad", {kUnknown}},                    // 中
      {"\xf0\x9f\x98\x80", {kUnknown}},                // an emoji
      {"\xe2\x82\xac", {kUnknown}},                    // €, not in code page 437
      // Invalid: bytes that lead nothing, an overlong form, a surrogate, beyond U+10FFFF.
      {"a\x80\xbf\xff\xfe"
       "b",
       {"a", "b"}},
      {"\xc0\xaf\xe0\x80\xaf", {}},
      {"\xed\xa0\x80", {}},
      {"\xf4\x90\x80\x80", {}},
      // Cut off by another byte, which then counts on its own.
      {"\xc3"
       "a",
       {"a"}},
      {"\xe2\x96\x1b[A", {kUp}},
      {"\xf0\x9f\x98\r", {"\r"}},
      {"\xe2\xc3\xa9", {"\x82"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.bytes));
    const auto utf8 = KeyDecoder::Bytes::kUtf8;
    EXPECT_EQ(visible(decode({c.bytes}, utf8)), visible(c.keys));
    std::vector<std::string> single_bytes;
    for (char byte : c.bytes) single_bytes.emplace_back(1, byte);
    EXPECT_EQ(visible(decode(single_bytes, utf8)), visible(c.keys)) << "byte by byte";
  }
  EXPECT_EQ(visible(decode({"\xc3\xa9"})), visible(Keys{"\xc3", "\xa9"})) << "raw keys";
  EXPECT_EQ(visible(decode({"\xc3"}, KeyDecoder::Bytes::kUtf8)), "") << "cut by the end";
}

TEST(KeyDecoderTest, LoneEscapeWaitsForThePause) {
  KeyDecoder decoder;
  decoder.feed(kEsc);
  EXPECT_FALSE(decoder.has_key());
  EXPECT_TRUE(decoder.awaits_pause());
  decoder.on_pause();
  EXPECT_FALSE(decoder.awaits_pause());
  EXPECT_EQ(decoder.take_key(), kEsc);

  // Once the pause has made it the Escape key, what follows is typed text.
  decoder.feed("[A");
  EXPECT_EQ(decoder.take_key(), "[");
  EXPECT_EQ(decoder.take_key(), "A");
  EXPECT_EQ(decoder.take_key(), "");
}

}  // namespace
}  // namespace murmlix
