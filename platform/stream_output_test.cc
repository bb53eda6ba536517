/*
 * Checks the exact bytes that reach a descriptor when a Console draws through a StreamOutput, and
 * the CP437 to UTF-8 table behind them. The fixture puts the output on a pipe, lets a draw
 * function act on a console, flushes, and reads the other end back. One test calls the listener
 * methods directly to see when the buffer is written. The table tests compare known glyphs, then
 * decode the text of all 256 bytes with a strict UTF-8 reader of their own.
 */
#include "platform/stream_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/cp437.h"

namespace murmlix {
namespace {

// A console shown through a StreamOutput on a pipe; read() returns what reached the pipe.
class StreamOutputTest : public ::testing::Test {
 protected:
  StreamOutputTest() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
    // Without this, read() would wait for ever on an empty pipe, since the test itself holds the
    // write end open.
    EXPECT_EQ(::fcntl(read_end_, F_SETFL, O_NONBLOCK), 0);
  }
  ~StreamOutputTest() override {
    ::close(read_end_);
    ::close(write_end_);
  }

  std::string read() {
    std::string out;
    char buffer[8192];
    ssize_t got;
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) out.append(buffer, got);
    return out;
  }

  // Everything the console shows with the given output settings, once flushed.
  std::string shown(bool utf8, bool terminal, void (*draw)(Console&)) {
    // Declared before the console, so that the listener outlives the console that points to it.
    StreamOutput output(write_end_, utf8 ? Charset::kUtf8 : Charset::kRaw, terminal);
    Console console;
    console.set_listener(&output);
    draw(console);
    output.flush();
    return read();
  }

  int read_end_ = -1;
  int write_end_ = -1;
};

void draw_sample(Console& console) {
  using namespace std::literals;
  // The sv suffix keeps the length of the literal. As a plain C string it would end at the 00h,
  // and the DBh and Z after it would never be drawn.
  console.item("A\xE1\x1B\x01\x7F\x00\xDBZ"sv);
  console.end_line();
  console.item("\x80");
}

TEST_F(StreamOutputTest, Utf8WritesEachGlyphAsItsUnicodeCharacter) {
  EXPECT_EQ(shown(true, false, draw_sample),
            "A\xC3\x9F"      // ß
            "\xE2\x86\x90"   // ←
            "\xE2\x98\xBA"   // ☺
            "\xE2\x8C\x82"   // ⌂
            " "              // 00h
            "\xE2\x96\x88"   // █
            "Z\n\xC3\x87");  // Ç
}

TEST_F(StreamOutputTest, RawWritesBytesButControlBytesAsQuestionMarks) {
  // The four question marks stand for 1Bh, 01h, 7Fh and 00h, in that order; E1h, DBh and 80h go
  // out as they are.
  EXPECT_EQ(shown(false, false, draw_sample), "A\xE1" + std::string(4, '?') + "\xDBZ\n\x80");
}

TEST_F(StreamOutputTest, ClearWritesAnEscapeSequenceOnlyToATerminal) {
  auto draw = [](Console& console) {
    console.item("\x1B[31m");
    console.clear();
    console.item("\x0C");  // form feed clears too
    console.item("x");
  };
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf8" : "raw");
    const std::string not_terminal = shown(utf8, false, draw);
    EXPECT_EQ(not_terminal.find('\x1B'), std::string::npos) << not_terminal;
    EXPECT_EQ(not_terminal.substr(not_terminal.size() - 1), "x");
    // The ESC that was drawn comes out as a glyph, so "[31m" after it is plain text. The two
    // sequences that follow come from clear() and from the form feed, one each.
    EXPECT_EQ(shown(utf8, true, draw),
              std::string(utf8 ? "\xE2\x86\x90" : "?") + "[31m\x1B[H\x1B[2J\x1B[H\x1B[2Jx");
  }
}

TEST_F(StreamOutputTest, FullRowThenLineEndGivesOneNewline) {
  const std::string out = shown(false, false, [](Console& console) {
    console.item(std::string(80, 'x'));
    console.end_line();
    console.item(std::string(81, 'y'));
  });
  // The 80 x's fill a row, and the line end after them adds no second newline. The 81 y's wrap
  // once, after the 80th, and leave one y on the next row.
  EXPECT_EQ(out, std::string(80, 'x') + "\n" + std::string(80, 'y') + "\ny");
}

TEST_F(StreamOutputTest, WritesOnceTheBufferPassesFourKibibytesAndWhenDestroyed) {
  {
    StreamOutput output(write_end_, Charset::kRaw, false);
    for (int i = 0; i < 4096; ++i) output.on_glyph('a');
    // 4096 bytes are not yet more than the threshold. The next glyph makes 4097, and all of them
    // are written at once; the newline then waits alone until the destructor flushes it.
    EXPECT_EQ(read(), "");
    output.on_glyph('b');
    EXPECT_EQ(read(), std::string(4096, 'a') + "b");
    output.on_new_row();
    EXPECT_EQ(read(), "");
  }
  EXPECT_EQ(read(), "\n");
}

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
  // The high bits of the lead byte give the length: 0 for one byte, 110 for two, 1110 for three,
  // 11110 for four. Anything else, such as a continuation byte 80h, gives 0 and is refused.
  const std::size_t size = lead < 0x80         ? 1
                           : lead >> 5 == 0x6  ? 2
                           : lead >> 4 == 0xE  ? 3
                           : lead >> 3 == 0x1E ? 4
                                               : 0;
  if (size == 0 || text.size() != size) return -1;
  // The mask keeps the lead's payload bits, and each later byte adds six. For E2 98 BA: E2h & 0Fh
  // is 2, then 98h, then 263Ah.
  long code_point = size == 1 ? lead : lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = code_point << 6 | (next & 0x3F);
  }
  // Indexed by size: the least code point that needs that many bytes. C0 80 decodes to 0, below
  // 80h, and so is refused as too long a form.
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
    // Rules out the control characters 00h to 1Fh and 7Fh to 9Fh; the no-break space of byte FFh,
    // A0h, just passes.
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
