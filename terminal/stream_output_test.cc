/*
 * Checks the bytes a StreamOutput sends to a fake terminal. Some tests draw through a real Console
 * with shown(), which flushes and returns everything written. Others call the listener methods
 * directly, to see when a write happens or when the charset is read.
 */
#include "terminal/stream_output.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "testing/fake_terminal.h"

namespace murmlix {
namespace {

// Everything a console shows through a StreamOutput, once flushed.
std::string shown(bool utf8, bool terminal, void (*draw)(Console&),
                  const TerminalCapabilities& capabilities = ansi_bbs_capabilities()) {
  test::FakeTerminal fake;
  fake.terminal_capabilities = capabilities;
  fake.glyph_charset = utf8 ? Charset::kUtf8 : Charset::kRaw;
  fake.is_terminal = terminal;
  // Declared after the fake, so it is destroyed first: its destructor may still write to the
  // terminal.
  StreamOutput output(fake);
  Console console;
  console.set_listener(&output);
  draw(console);
  output.flush();
  return fake.screen.take();
}

void draw_sample(Console& console) {
  using namespace std::literals;
  // The sv suffix keeps the length, so the 00h in the middle does not end the string.
  console.item("A\xE1\x1B\x01\x7F\x00\xDBZ"sv);
  console.end_line();
  console.item("\x80");
}

TEST(StreamOutputTest, Utf8WritesEachGlyphAsItsUnicodeCharacter) {
  EXPECT_EQ(shown(true, false, draw_sample),
            "A\xC3\x9F"      // ß
            "\xE2\x86\x90"   // ←
            "\xE2\x98\xBA"   // ☺
            "\xE2\x8C\x82"   // ⌂
            " "              // 00h
            "\xE2\x96\x88"   // █
            "Z\n\xC3\x87");  // Ç
}

TEST(StreamOutputTest, RawWritesBytesButControlBytesAsQuestionMarks) {
  // The four question marks stand for 1Bh, 01h, 7Fh and 00h; E1h, DBh and 80h pass through
  // unchanged.
  EXPECT_EQ(shown(false, false, draw_sample), "A\xE1" + std::string(4, '?') + "\xDBZ\n\x80");
}

TEST(StreamOutputTest, ClearWritesAnEscapeSequenceOnlyToATerminal) {
  // Captures nothing, so that it converts to the plain function pointer shown() takes.
  auto draw = [](Console& console) {
    // An escape byte printed as text becomes a glyph, so an escape byte in the output can only
    // come from a clear.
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
    EXPECT_EQ(shown(utf8, true, draw),
              std::string(utf8 ? "\xE2\x86\x90" : "?") + "[31m\x1B[H\x1B[2J\x1B[H\x1B[2Jx");
  }
}

TEST(StreamOutputTest, ClearIsTheTerminalsOwnOrNone) {
  auto draw = [](Console& console) {
    console.item("a");
    console.clear();
    console.item("b");
  };
  TerminalCapabilities capabilities;
  capabilities.clear_sequence = "\x1b[H\x1b[J";  // the Linux console's
  EXPECT_EQ(shown(true, true, draw, capabilities), "a\x1b[H\x1b[Jb");
  capabilities.clear_sequence.clear();  // TERM=dumb
  EXPECT_EQ(shown(true, true, draw, capabilities), "ab");
}

TEST(StreamOutputTest, FullRowThenLineEndGivesOneNewline) {
  const std::string out = shown(false, false, [](Console& console) {
    console.item(std::string(80, 'x'));
    console.end_line();
    console.item(std::string(81, 'y'));
  });
  // The 80 x's fill the row, and with end_line() that still makes one newline. The 81st y does not
  // fit, so a newline comes before it.
  EXPECT_EQ(out, std::string(80, 'x') + "\n" + std::string(80, 'y') + "\ny");
}

TEST(StreamOutputTest, WritesOnceTheBufferPassesFourKibibytesAndWhenDestroyed) {
  test::FakeTerminal fake;
  {
    StreamOutput output(fake);
    // Exactly 4096 bytes do not exceed the threshold, so nothing is written until the next glyph
    // makes 4097.
    for (int i = 0; i < 4096; ++i) output.on_glyph('a');
    EXPECT_EQ(fake.screen.take(), "");
    output.on_glyph('b');
    EXPECT_EQ(fake.screen.take(), std::string(4096, 'a') + "b");
    // The write emptied the buffer, so this newline waits alone until the scope ends and the
    // destructor flushes it.
    output.on_new_row();
    EXPECT_EQ(fake.screen.take(), "");
  }
  EXPECT_EQ(fake.screen.take(), "\n");
}

// Learning the charset loads the locale: a run that prints only ASCII must not pay for it.
TEST(StreamOutputTest, AsksTheCharsetOnlyOnceAGlyphBeyondAsciiComes) {
  test::FakeTerminal fake;
  StreamOutput output(fake);
  // 7Eh is the last glyph written without asking for the charset.
  for (const char byte : std::string("Rumor 12\x7E")) output.on_glyph(byte);
  output.on_new_row();
  EXPECT_EQ(fake.charset_reads, 0);
  output.on_glyph(0xE1);
  output.on_glyph(0xDB);
  // Both glyphs need the charset, but the answer to the first is kept for the second.
  EXPECT_EQ(fake.charset_reads, 1);
}

}  // namespace
}  // namespace murmlix
