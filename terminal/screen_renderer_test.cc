/*
 * Drives the renderer with a console model, feeds the bytes it writes to a libvterm emulator and
 * compares the emulated cells with the model, so output is judged by its effect rather than its
 * spelling. A Screen ties the three together: it starts the renderer, and its flush() keeps the
 * emulator in step with what the painter remembers as shown. differences() allows for what a
 * terminal's capabilities cannot show and returns an empty text when all is right. Some tests also
 * look at the bytes themselves, for their number or for sequences the terminal does not know.
 */
#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/cp437.h"
#include "common/terminal_capabilities.h"
#include "testing/sgr_parameters.h"
#include "testing/string_sink.h"
#include "testing/utf8.h"
#include "testing/vterm_terminal.h"
#include "testing/xterm_capabilities.h"

namespace murmlix {
namespace {

using test::decode_utf8;
using test::sgr_parameters;
using test::StringSink;

// The emulator in the charset the renderer writes; an erased cell shows as a blank.
class Emulator : public test::VtermTerminal {
 public:
  Emulator(int rows, int columns, Charset charset)
      : VtermTerminal(rows, columns, charset == Charset::kUtf8) {}
  char32_t character(int row, int column) const {
    const char32_t shown = VtermTerminal::character(row, column);
    return shown == 0 ? U' ' : shown;
  }
};

// Only ASCII goes through the raw-charset emulator: libvterm reads 80h-9Fh as C1 controls.
char32_t expected_character(unsigned char glyph, Charset charset) {
  if (charset == Charset::kUtf8) return decode_utf8(cp437_utf8(glyph));
  // In the raw charset the control glyphs and 7Fh are expected as question marks, since as bytes
  // they would act on the terminal.
  return glyph < 0x20 || glyph == 0x7F ? U'?' : glyph;
}

// The console colour an emulator colour shows, -1 for one the renderer never sets (default,
// RGB). ANSI colour bits are 1 red, 2 green, 4 blue; the console's are 1 blue, 2 green, 4 red.
int console_colour(const VTermColor& colour) {
  // The whole type is compared, not just its indexed bit: libvterm flags default colours in the
  // same field, and those must give -1 too.
  if (colour.type != VTERM_COLOR_INDEXED || colour.indexed.idx > 15) return -1;
  const int index = colour.indexed.idx;
  // Bits 1 and 4 change places, 2 and 8 stay: ANSI 9, bright red, becomes 4 | 8 = 12, and ANSI 3
  // becomes 4 | 2 = 6.
  return (index & 1 ? 4 : 0) | (index & 2) | (index & 4 ? 1 : 0) | (index & 8);
}

std::string describe(char32_t character, int foreground, int background) {
  char text[64];
  std::snprintf(text, sizeof text, "U+%04X fg %d bg %d", static_cast<unsigned>(character),
                foreground, background);
  return text;
}

// Where the emulated screen does not show the model: the top-left 80 x 25 must hold the model's
// glyphs and colours (the foreground of a blank cannot be seen, so it is not compared), and the
// rest of a larger window stays blank. Empty when all is shown right.
// On terminals of 8 colours bright ones are bold, and without colours the foreground is compared
// only for its brightness and the background not at all. Where auto-wrap cannot be turned off the
// bottom-right cell is never written.
std::string differences(const Emulator& terminal, const Console& model, Charset charset,
                        const TerminalCapabilities& capabilities) {
  std::string found;
  int count = 0;
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const VTermScreenCell shown = terminal.cell(row, column);
      const char32_t shown_character = terminal.character(row, column);
      if (row == Console::kRows && column == Console::kColumns && capabilities.wrap_off.empty()) {
        continue;
      }
      int colour = console_colour(shown.fg);
      // Without colours the foreground stays the terminal's default, which would read as -1.
      // Taking it as 7 lets bold and blink still be counted below: 7, 15 with bold, 31 with both.
      if (capabilities.colours <= 0) colour = colour < 0 ? 7 : colour;
      if (shown.attrs.bold && colour >= 0 && colour < 8) colour += 8;
      // A colour of -1 stays -1 even when it blinks, so a foreground the renderer never sets
      // cannot pass for a right one.
      const int shown_foreground = colour >= 0 && shown.attrs.blink ? colour + 16 : colour;
      const int shown_background = console_colour(shown.bg);
      bool same;
      std::string wanted;
      if (row <= Console::kRows && column <= Console::kColumns) {
        const Cell& cell = model.cell(row, column);
        const char32_t character = expected_character(cell.glyph, charset);
        int foreground = cell.foreground;
        if (!capabilities.blink) foreground %= 16;
        // Keeps the blink and brightness bits and makes the rest 7, to match the shown side: a
        // blinking 28 becomes 16 | 8 | 7 = 31, and 2 becomes 7.
        if (capabilities.colours <= 0) foreground = (foreground & 16) | (foreground & 8) | 7;
        const bool background_shown =
            capabilities.colours <= 0 || shown_background == cell.background % 8;
        same = shown_character == character && background_shown &&
               (character == U' ' || shown_foreground == foreground);
        wanted = describe(character, cell.foreground, cell.background % 8);
      } else {
        // Outside the model just the character is compared, as the background there depends on how
        // the terminal erases.
        same = shown_character == U' ';
        wanted = "a blank";
      }
      // The first five differences are described and the rest dropped, so a wholly wrong screen
      // does not flood the log; the text is still not empty, which is what the tests check.
      if (!same && ++count <= 5) {
        found += "row " + std::to_string(row) + " column " + std::to_string(column) + ": shows " +
                 describe(shown_character, shown_foreground, shown_background) + ", wanted " +
                 wanted + "\n";
      }
    }
  }
  return found;
}

// The pattern must not be empty, or the loop would not end for a positive length. Whole copies are
// added until the length is reached, then cut: 79 from the 7 characters of "row 25 " is 12 copies,
// 84, cut to 79.
std::string repeated(std::string_view pattern, int length) {
  std::string text;
  while (static_cast<int>(text.size()) < length) text += pattern;
  text.resize(length);
  return text;
}

// draw is a plain function pointer, so the lambdas below cannot capture anything; what they need
// has to come from the console or be built inside.
struct Drawing {
  const char* name;
  void (*draw)(Console&);
};

// The tests give each drawing a fresh model and screen, so none depends on the ones before it.
const Drawing kDrawings[] = {
    {"every foreground on every background",
     [](Console& console) {
       // These 32 x 16 = 512 cells include the foregrounds from 16 that blink and the backgrounds
       // from 8 that show as 0 to 7.
       for (int foreground = 0; foreground < 32; ++foreground) {
         for (int background = 0; background < 16; ++background) {
           console.colour(foreground, background);
           console.item("x");
         }
       }
     }},
    {"a clear in colour",
     [](Console& console) {
       console.item("gone after the clear");
       console.locate(25, 1);
       console.item("row 25 stays");
       console.colour(14, 1);
       console.clear();
       console.item("after");
     }},
    {"scrolling",
     [](Console& console) {
       // Forty lines overrun the 25 rows, so rows of the model change places. The background goes
       // up every 16 lines, from 1 to 3, which makes a row left over from before stand out.
       for (int line = 0; line < 40; ++line) {
         console.colour(line % 16, line / 16 + 1);
         console.item("line " + std::to_string(line));
         console.end_line();
       }
     }},
    {"wrap at column 80 and the bottom-right cell",
     [](Console& console) {
       console.locate(3, 1);
       console.item(repeated("wrapping ", 200));
       console.locate(24, 1);
       console.colour(2, 0);
       console.item(repeated("scroll ", 100));
       console.locate(25, 1);
       console.colour(15, 4);
       // 79 characters fill the last row up to its last column, so the Z in a colour of its own is
       // the glyph for the bottom-right cell.
       console.item(repeated("row 25 ", 79));
       console.colour(12, 3);
       console.item("Z");
     }},
    {"blink on, off and on again",
     [](Console& console) {
       // From 30 to 14 on the same background only blink goes off. The painter needs a reset for
       // that, which drops the colours too, so "steady" shows whether they are set again.
       console.colour(16 + 14, 1);
       console.item("blink");
       console.colour(14, 1);
       console.item("steady");
       console.colour(16 + 4, 9);
       console.item("blink on bright background");
       console.colour(4, 9);
       console.item("x");
     }},
    {"every glyph a cell can hold (the console acts on the other bytes)",
     [](Console& console) {
       std::string glyphs;
       for (int byte = 0; byte < 256; ++byte) {
         const std::string_view acted_on("\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f");
         // Byte 0 is not in the list and so is drawn as well: 246 glyphs remain, a little more
         // than three rows.
         if (acted_on.find(static_cast<char>(byte)) == std::string_view::npos) {
           glyphs += static_cast<char>(byte);
         }
       }
       console.item(glyphs);
     }},
};

// A window of the model's size, and a larger one whose top-left part shows the model.
const std::pair<int, int> kWindows[] = {{25, 80}, {30, 100}};

class ScreenRendererTest : public ::testing::Test {
 protected:
  // The renderer started on an emulated window, with what it wrote fed in.
  struct Screen {
    Screen(StringSink& output, int rows, int columns, Charset charset = Charset::kUtf8)
        : Screen(output, rows, columns, ::murmlix::test::xterm_capabilities(), charset) {}
    Screen(StringSink& output, int rows, int columns, const TerminalCapabilities& capabilities,
           Charset charset = Charset::kUtf8)
        : output(output),
          capabilities(capabilities),
          terminal(rows, columns, charset),
          renderer(output, capabilities, charset) {
      renderer.begin();
      // Kept apart from later output, so that flush() returns its own bytes alone and a test can
      // still search the opening modes.
      begun = output.take();
      terminal.feed(begun);
    }
    // What the flush wrote, also fed to the emulator.
    std::string flush() {
      // The painter takes whatever it wrote as shown, so these bytes must reach the emulator. A
      // test that calls renderer.flush() directly has to deal with them itself.
      renderer.flush(model);
      std::string written = output.take();
      terminal.feed(written);
      return written;
    }
    // For screens in UTF-8; the raw-charset test calls differences() with its own charset.
    std::string shown_differently() const {
      return differences(terminal, model, Charset::kUtf8, capabilities);
    }

    // The fixture's sink, shared by the screens a test makes one after another, so what one wrote
    // is taken before the next begins.
    StringSink& output;
    TerminalCapabilities capabilities;
    std::string begun;  // what begin() wrote
    Emulator terminal;
    ScreenRenderer renderer;
    Console model;
  };

  StringSink output_;
};

TEST_F(ScreenRendererTest, ShowsEachDrawingAsTheModelHasIt) {
  for (const auto& [rows, columns] : kWindows) {
    for (const Drawing& drawing : kDrawings) {
      SCOPED_TRACE(std::string(drawing.name) + " in " + std::to_string(rows) + " x " +
                   std::to_string(columns));
      Screen screen(output_, rows, columns);
      drawing.draw(screen.model);
      screen.flush();
      EXPECT_EQ(screen.shown_differently(), "");
      // A scroll followed by a repaint could still leave the right picture, but it would push
      // lines into the user's scrollback; the count shows it.
      EXPECT_EQ(screen.terminal.lines_scrolled_off(), 0);
    }
  }
}

// Terminals as their entries describe them: each gets the drawings shown as far as it can show
// them, and nothing it does not know.
TEST_F(ScreenRendererTest, EachTerminalGetsWhatItsCapabilitiesAllowAndNothingElse) {
  TerminalCapabilities linux_console = ansi_bbs_capabilities();
  linux_console.back_colour_erase = true;
  linux_console.hide_cursor = "\x1b[?25l\x1b[?1c";
  linux_console.show_cursor = "\x1b[?25h\x1b[?0c";
  linux_console.wrap_off = "\x1b[?7l";
  linux_console.wrap_on = "\x1b[?7h";
  // This one and the next differ from linux_console in a single capability, so the name in a
  // failure's trace points to it.
  TerminalCapabilities screen_without_bce = linux_console;
  screen_without_bce.back_colour_erase = false;
  TerminalCapabilities without_blink = linux_console;
  without_blink.blink = false;
  TerminalCapabilities monochrome = ansi_bbs_capabilities();
  monochrome.colours = 0;
  // With auto-wrap under control the bottom-right cell is written and compared on this terminal
  // too.
  monochrome.wrap_off = "\x1b[?7l";
  monochrome.wrap_on = "\x1b[?7h";
  const struct {
    const char* name;
    TerminalCapabilities capabilities;
  } kTerminals[] = {
      {"ANSI-BBS", ansi_bbs_capabilities()},
      {"8 colours, bce, cursor and wrap modes", linux_console},
      {"8 colours without bce", screen_without_bce},
      {"8 colours without blink", without_blink},
      {"no colours", monochrome},
      {"xterm", ::murmlix::test::xterm_capabilities()},
  };
  for (const auto& terminal : kTerminals) {
    const TerminalCapabilities& capabilities = terminal.capabilities;
    for (const Drawing& drawing : kDrawings) {
      SCOPED_TRACE(std::string(terminal.name) + ": " + drawing.name);
      Screen screen(output_, 25, 80, capabilities);
      // The cursor and wrap modes are sent by begin(), so its output has to be part of what is
      // searched below.
      std::string written = screen.begun;
      drawing.draw(screen.model);
      written += screen.flush();
      EXPECT_EQ(screen.shown_differently(), "");
      EXPECT_EQ(screen.terminal.lines_scrolled_off(), 0);
      const auto sends = [&](std::string_view bytes) {
        return written.find(bytes) != std::string::npos;
      };
      for (const int parameter : sgr_parameters(written)) {
        const bool colour = parameter >= 30 && parameter <= 49;
        const bool bright = parameter >= 90 && parameter <= 107;
        // Console colours reach the painter as numbers 0 to 15, so the extended forms, 38 and 48
        // with further parameters, are not needed. What remains is reset, bold, blink and the
        // plain and bright colour ranges.
        EXPECT_TRUE(parameter == 0 || parameter == 1 || parameter == 5 || colour || bright)
            << "SGR " << parameter;
        EXPECT_FALSE(bright && capabilities.colours < 16) << "SGR " << parameter;
        EXPECT_FALSE(colour && capabilities.colours <= 0) << "SGR " << parameter;
        EXPECT_FALSE(parameter == 5 && !capabilities.blink);
      }
      // Compared as equal rather than just expected, so a mode that is missing fails as well as
      // one sent to a terminal without it.
      EXPECT_EQ(sends("\x1b[?25l"), !capabilities.hide_cursor.empty());
      EXPECT_EQ(sends("\x1b[?7l"), !capabilities.wrap_off.empty());
      if (capabilities.wrap_off.empty()) {
        // differences() skips this cell on such terminals, so this is where a glyph written there
        // would be noticed.
        EXPECT_EQ(screen.terminal.character(Console::kRows, Console::kColumns), U' ')
            << "the bottom-right cell is never written where it could scroll";
      }
      if (capabilities.hide_cursor.empty()) {
        // The model's column is the one after the last glyph: at column 6 the terminal cursor
        // belongs on 5, and at column 1 it stays on 1.
        EXPECT_EQ(screen.terminal.cursor(),
                  std::make_pair(screen.model.row(), std::max(screen.model.column() - 1, 1)))
            << "the terminal's cursor on the model's last glyph";
      }
    }
  }
}

// Where an erase leaves the terminal's default background, the black of the screen is written.
TEST_F(ScreenRendererTest, WithoutBackColourEraseTheBlanksAreWritten) {
  for (const bool erase_paints : {true, false}) {
    SCOPED_TRACE(erase_paints ? "bce" : "no bce");
    TerminalCapabilities capabilities = ::murmlix::test::xterm_capabilities();
    capabilities.back_colour_erase = erase_paints;
    Screen screen(output_, 25, 80, capabilities);
    const std::string written = screen.flush();
    const auto blanks = std::count(written.begin(), written.end(), ' ');
    // With bce the painter remembers the erased cells as blanks on black, which already look like
    // the empty model. Without it they are remembered in the default background, so all 25 x 80 =
    // 2000 blanks are written.
    EXPECT_EQ(blanks, erase_paints ? 0 : Console::kRows * Console::kColumns);
    EXPECT_EQ(screen.flush(), "") << "written once";
  }
}

TEST_F(ScreenRendererTest, ShowsControlBytesAsGlyphsNeverAsEscapes) {
  // The length is given because the text ends in a zero byte, which a view made from the bare
  // literal would leave out.
  const std::string_view drawn("\x1b[31mred?\x01\x7f\x00", 12);
  {
    Screen screen(output_, 25, 80);
    screen.model.item(drawn);
    screen.flush();
    const std::u32string shown_row = [&] {
      std::u32string row;
      for (int column = 1; column <= 12; ++column) row += screen.terminal.character(1, column);
      return row;
    }();
    EXPECT_EQ(shown_row, U"\u2190[31mred?\u263A\u2302 ");
    // Column 6 is the "r" right after the drawn "[31m". Had the terminal acted on the sequence,
    // the letter would be red, 4, instead of the light grey 7.
    EXPECT_EQ(console_colour(screen.terminal.cell(1, 6).fg), 7);
  }
  {
    Screen screen(output_, 25, 80, Charset::kRaw);
    screen.model.item(drawn);
    screen.flush();
    EXPECT_EQ(differences(screen.terminal, screen.model, Charset::kRaw, screen.capabilities), "");
    screen.model.item("\xdb");
    // No move or colour comes before the byte: the cursor already stands after the last glyph
    // written and the pen is unchanged.
    EXPECT_EQ(screen.flush(), "\xdb") << "other bytes go out as they are";
  }
}

TEST_F(ScreenRendererTest, IncrementalFlushesKeepTheScreenEqualToTheModel) {
  // Ten glyphs, to match pick(0, 9) below; the explicit length keeps the zero byte at the end.
  const std::string_view glyph_pool("aZ \x1b\x01\x7f\xdb\xb0\xff\x00", 10);
  for (const auto& [rows, columns] : kWindows) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    Screen screen(output_, rows, columns);
    // A fixed seed makes a failing step repeatable, and a generator made anew for each window
    // gives both the same steps.
    std::minstd_rand random(1987);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int step = 0; step < 400; ++step) {
      Console& model = screen.model;
      // Of the 20 outcomes, 9 write a few glyphs, 3 move, 3 change colour, 2 end a line, 2 write a
      // long run and 1 clears, so the screen is mostly changed in small places and seldom emptied.
      switch (pick(0, 19)) {
        case 0:
          model.clear();
          break;
        case 1:
        case 2:
          model.end_line();
          break;
        case 3:
        case 4:
          // Runs of 70 to 100 often pass the end of a row, and from the last row they run out of
          // room on the screen.
          model.item(std::string(pick(70, 100), glyph_pool[pick(0, 9)]));
          break;
        case 5:
        case 6:
        case 7:
          model.locate(pick(1, Console::kRows), pick(1, Console::kColumns));
          break;
        case 8:
        case 9:
        case 10:
          model.colour(pick(0, 31), pick(0, 15));
          break;
        default:
          model.item(std::string(pick(1, 3), glyph_pool[pick(0, 9)]));
      }
      screen.flush();
      // Stops at the first step that goes wrong: each flush builds on what the painter remembers
      // from the ones before, so later failures would only follow from it.
      ASSERT_EQ(screen.shown_differently(), "") << "after step " << step;
    }
    EXPECT_EQ(screen.terminal.lines_scrolled_off(), 0);
  }
}

TEST_F(ScreenRendererTest, SmallChangeWritesOnlyThatChange) {
  struct Change {
    const char* name;
    void (*change)(Console&);
    // An upper limit rather than an exact size, so a move or colour may be spelled differently as
    // long as nothing else is rewritten.
    std::size_t most_bytes;
  };
  const Change kChanges[] = {
      {"nothing", [](Console&) {}, 0},
      {"a typed letter",
       [](Console& console) {
         console.locate(5, 40);
         console.item("k");
       },
       31},
      {"a letter and the drawn cursor after it",
       [](Console& console) {
         console.locate(12, 40);
         console.colour(14, 1);
         // The second glyph is next to the first, so it needs a new pen but no move of its own;
         // the limit is 16 bytes above that of a single letter.
         console.item("k");
         console.colour(16 + 15, 4);
         console.item("\xdb");
       },
       47},
      {"a colour alone and blink alone",
       [](Console& console) {
         console.locate(5, 1);  // "co" in 5 blinking on 5
         // The glyphs stay as they were: "c" changes colour and stops blinking, and "o" just stops
         // blinking. A comparison of glyphs alone would write neither.
         console.colour(2, 5);
         console.item("c");
         console.colour(5, 5);
         console.item("o");
       },
       47},
      {"the bottom-right cell",
       [](Console& console) {
         console.locate(25, 80);
         console.colour(1, 7);
         console.item("\xb1");
       },
       31},
      {"blanks in another foreground",
       [](Console& console) {
         console.locate(20, 1);
         console.colour(3, 0);
         // Row 20 already shows blanks on black, and a blank's foreground cannot be seen, so 80
         // changed cells in the model cost no bytes.
         console.item(std::string(Console::kColumns, ' '));
       },
       0},
  };
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    Screen screen(output_, 25, 80);
    // Fills 12 rows, 960 cells, with coloured and blinking text, so that a repaint of the screen,
    // or even of one row, would go far over the limits.
    for (int row = 1; row <= 12; ++row) {
      screen.model.colour(row + 16, row);
      screen.model.item(repeated("coloured text ", 80));
    }
    screen.flush();
    change.change(screen.model);
    EXPECT_LE(screen.flush().size(), change.most_bytes);
    // Few bytes prove nothing by themselves; they must also have been enough.
    EXPECT_EQ(screen.shown_differently(), "");
  }
}

TEST_F(ScreenRendererTest, RepaintsAfterAFailedWrite) {
  Screen screen(output_, 25, 80);
  screen.model.item("shown");
  screen.flush();

  output_.refusing = true;  // as a terminal that went away
  screen.model.locate(10, 1);
  screen.model.colour(12, 1);
  screen.model.item("lost on the way");
  // Flushed past the Screen helper, as nothing reaches the emulator. The painter has noted the new
  // text as shown by the time the write fails, and without forgetting that, the next flush would
  // leave the text out.
  screen.renderer.flush(screen.model);
  output_.refusing = false;

  screen.flush();
  EXPECT_EQ(screen.shown_differently(), "");
}

// What a shell writes over the screen while the program is stopped: its modes back, lines of
// text in the default colours down the whole window and past its end.
std::string shell_output(int rows) {
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[H";
  for (int line = 0; line < rows + 5; ++line) {
    // 13 + 90 = 103 characters, wider than both windows, so each line wraps as well; the five
    // extra lines make the window scroll.
    out += "[1]+ Stopped " + repeated("shell ", 90) + "\r\n";
  }
  return out;
}

TEST_F(ScreenRendererTest, AfterForgettingTheTerminalAFlushRepaintsTheWholeWindow) {
  for (const auto& [rows, columns] : kWindows) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    Screen screen(output_, rows, columns);
    screen.model.colour(14, 1);
    screen.model.item("top");
    screen.model.locate(25, 1);
    screen.model.item(repeated("bottom ", 80));
    screen.flush();
    screen.terminal.feed(shell_output(rows));

    screen.renderer.forget_terminal_state();
    screen.flush();
    EXPECT_EQ(screen.shown_differently(), "");
    // The shell's output showed the cursor, so it is hidden here only if the flush sent the
    // opening modes again.
    EXPECT_FALSE(screen.terminal.cursor_visible());
    // In the window of 80 columns this is five letters too many for row 1; with auto-wrap on they
    // would land in row 2, which the model leaves blank.
    screen.terminal.feed("\x1b[1;1H" + std::string(85, 'x'));
    EXPECT_EQ(screen.terminal.character(2, 1), U' ') << "auto-wrap is off again";
  }
}

TEST_F(ScreenRendererTest, RestoresTheTerminalAtTheEnd) {
  Screen screen(output_, 25, 80);
  EXPECT_FALSE(screen.terminal.cursor_visible());
  screen.terminal.feed(std::string(85, 'x'));
  EXPECT_EQ(screen.terminal.character(1, 80), U'x');
  EXPECT_EQ(screen.terminal.character(2, 1), U' ') << "auto-wrap is off while the screen runs";

  screen.renderer.end(screen.model);
  screen.terminal.feed(output_.take());
  EXPECT_TRUE(screen.terminal.cursor_visible());
  // 81 letters cannot fit in a row of 80, so with auto-wrap on one of them starts row 2.
  screen.terminal.feed(std::string(81, 'y'));
  EXPECT_EQ(screen.terminal.character(2, 1), U'y') << "auto-wrap is back on";
  const VTermScreenCell after = screen.terminal.cell(2, 1);
  // The letters were written after end(), so default colours here mean that it reset the pen and
  // the shell's text will not be light grey on black.
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&after.fg) && VTERM_COLOR_IS_DEFAULT_BG(&after.bg));
}

// The row expected is the larger of the one below the lowest drawn row and the model's cursor row,
// as long as that is within the 25 rows; past them a line feed from row 25 takes the cursor on.
TEST_F(ScreenRendererTest, EndPutsTheCursorBelowTheScreen) {
  struct Ending {
    const char* name;
    void (*draw)(Console&);
    int window_rows;
    int cursor_row;
    int lines_scrolled_off;
  };
  const Ending kEndings[] = {
      {"nothing drawn", [](Console&) {}, 25, 1, 0},
      {"model cursor above the drawing",
       [](Console& console) {
         // Text in row 10 and the cursor in row 5 give max(11, 5) = 11, so the prompt does not
         // overwrite the text.
         console.locate(10, 70);
         console.item("text");
         console.locate(5, 1);
       },
       25, 11, 0},
      {"model cursor below the drawing",
       [](Console& console) {
         // Here max(4, 20) = 20: the model's cursor row wins over the drawing.
         console.locate(3, 1);
         console.item("text");
         console.locate(20, 30);
       },
       25, 20, 0},
      {"a background counts, an unseen foreground does not",
       [](Console& console) {
         // The blank on a coloured background in row 12 can be seen and counts, while those on
         // black in row 15 do not, so the result is 12 + 1 = 13.
         console.locate(12, 1);
         console.colour(7, 1);
         console.item(" ");
         console.locate(15, 1);
         console.colour(3, 0);
         console.item("   ");
         console.locate(1, 1);
       },
       25, 13, 0},
      {"row 25 in a larger window",
       [](Console& console) {
         // Row 26 is past the model, so the cursor goes to row 25 and a line feed takes it down;
         // with 30 rows there is room and nothing scrolls.
         console.locate(25, 1);
         console.item("bottom");
       },
       30, 26, 0},
      {"row 25 in a window of 25 rows",
       [](Console& console) {
         // The same line feed from the last row of the window scrolls one line off, and the cursor
         // stays in row 25, now empty.
         console.locate(25, 1);
         console.item("bottom");
       },
       25, 25, 1},
  };
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    Screen screen(output_, ending.window_rows, 80);
    ending.draw(screen.model);
    screen.flush();
    screen.renderer.end(screen.model);
    screen.terminal.feed(output_.take());
    EXPECT_EQ(screen.terminal.cursor(), std::make_pair(ending.cursor_row, 1));
    EXPECT_EQ(screen.terminal.lines_scrolled_off(), ending.lines_scrolled_off);
  }
}

}  // namespace
}  // namespace murmlix
