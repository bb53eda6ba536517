/*
 * Runs the renderer against a terminal emulator and compares what the emulator shows with the
 * picture, cell by cell. Output collects in a string sink; a test takes it from there, checks the
 * bytes where they matter and feeds them to the emulator, which keeps its state from one show to
 * the next. The tests cover random drawing, the amount redrawn, failed writes, giving the terminal
 * back and taking it again, and the ways a colour can reach the terminal.
 */
#include "terminal/graphics_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "common/cp437.h"
#include "common/graphics_screen.h"
#include "testing/string_sink.h"
#include "testing/utf8.h"
#include "testing/vterm_terminal.h"
#include "testing/xterm_capabilities.h"

namespace murmlix {
namespace {

using test::decode_utf8;
using test::StringSink;
using test::xterm_capabilities;

// The emulator in the charset the renderer writes.
class Emulator : public test::VtermTerminal {
 public:
  Emulator(int rows, int columns, Charset charset = Charset::kUtf8)
      : VtermTerminal(rows, columns, charset == Charset::kUtf8) {}
};

bool shows_colour(const VTermColor& shown, TerminalColour wanted) {
  // A numbered or default colour never matches, even if it would look the same, so this serves
  // only for true colour output.
  return VTERM_COLOR_IS_RGB(&shown) && shown.rgb.red == wanted.red &&
         shown.rgb.green == wanted.green && shown.rgb.blue == wanted.blue;
}

// Where the emulated screen does not show the picture: every cell of the top-left 80 x 30 in
// its glyph, in its attribute's colour (unless a blank) on attribute 0's colour; the rest of a
// larger window blank on black. Empty when all is shown right.
std::string differences(const Emulator& terminal, const GraphicsScreen& picture) {
  std::string found;
  int count = 0;
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const VTermScreenCell shown = terminal.cell(row, column);
      // The emulator gives 0 for a cell that was erased and not written since; it looks like a
      // space and is compared as one.
      const char32_t character = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      bool same;
      if (row <= GraphicsScreen::kRows && column <= GraphicsScreen::kColumns) {
        const GraphicsCell& cell = picture.cell(row, column);
        const char32_t wanted = decode_utf8(cp437_utf8(cell.glyph));
        same = character == wanted && shows_colour(shown.bg, true_colour(picture.palette(0))) &&
               (wanted == U' ' ||
                shows_colour(shown.fg, true_colour(picture.palette(cell.attribute))));
      } else {
        same = character == U' ' && shows_colour(shown.bg, TerminalColour::rgb(0, 0, 0));
      }
      // Only the first five places are listed, to keep a failure readable. One is enough to make
      // the result non-empty.
      if (!same && ++count <= 5) {
        found += "row " + std::to_string(row) + " column " + std::to_string(column) + "\n";
      }
    }
  }
  return found;
}

class GraphicsRendererTest : public ::testing::Test {
 protected:
  // A renderer, the emulator it writes to and the picture to show. The constructor already feeds
  // what begin() wrote, so show() returns the bytes of that show alone.
  struct Screen {
    Screen(StringSink& output, int rows, int columns, Charset charset = Charset::kUtf8,
           const TerminalCapabilities& capabilities = xterm_capabilities())
        : output(output),
          terminal(rows, columns, charset),
          renderer(output, capabilities, charset) {
      renderer.begin();
      terminal.feed(output.take());
    }
    // What the show wrote, also fed to the emulator.
    std::string show() {
      renderer.show(picture);
      // Taking empties the sink, so the bytes of one show are not fed twice.
      std::string written = output.take();
      terminal.feed(written);
      return written;
    }

    StringSink& output;
    Emulator terminal;
    GraphicsRenderer renderer;
    GraphicsScreen picture;
  };

  StringSink output_;
};

TEST(TrueColourTest, SixBitComponentsAreScaledTo255AndRounded) {
  EXPECT_EQ(true_colour({0, 21, 42}), TerminalColour::rgb(0, 85, 170));
  // The scale is 255 / 63: 62 gives 250.95, rounded to 251, and 1 gives 4.05, rounded to 4.
  EXPECT_EQ(true_colour({63, 62, 1}), TerminalColour::rgb(255, 251, 4));
  EXPECT_EQ(true_colour({61, 15, 31}), TerminalColour::rgb(247, 61, 125));
}

TEST_F(GraphicsRendererTest, BeginTakesTheAlternateScreenWithTheCursorHidden) {
  // Set up by hand rather than with Screen, whose constructor calls begin() before a test could
  // put text on the normal screen.
  Emulator terminal(30, 80);
  terminal.feed("$ murmlix K\r\n");
  GraphicsRenderer renderer(output_, xterm_capabilities(), Charset::kUtf8);
  renderer.begin();
  terminal.feed(output_.take());
  EXPECT_TRUE(terminal.alternate_screen());
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.character(1, 1), 0U) << "the alternate screen starts erased";
  EXPECT_TRUE(shows_colour(terminal.cell(30, 80).bg, TerminalColour::rgb(0, 0, 0)));
  // 85 characters are five more than a row holds. With auto-wrap off the surplus overwrites column
  // 80 and row 2 stays untouched.
  terminal.feed("\x1b[H" + std::string(85, 'x'));
  EXPECT_EQ(terminal.character(1, 80), U'x');
  EXPECT_EQ(terminal.character(2, 1), 0U) << "auto-wrap is off";
}

TEST_F(GraphicsRendererTest, EveryShowLeavesTheTerminalShowingThePicture) {
  // The pool mixes letters, a blank, block glyphs and the control codes 1 and 27, which must
  // appear as glyphs and not act on the terminal.
  const std::string_view glyph_pool("aZ \xdb\xb0\x01\x1b\xff", 8);
  for (const auto& [rows, columns] : {std::pair{30, 80}, std::pair{32, 100}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    Screen screen(output_, rows, columns);
    // The fixed seed repeats the same steps, so a step number in a failure can be reached again.
    std::minstd_rand random(1991);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int step = 0; step < 300; ++step) {
      GraphicsScreen& picture = screen.picture;
      // Of ten equally likely values, one clears, two move the cursor, one picks a colour, three
      // change the palette and three write text. The emulator is never reset in between, so an
      // error in one show is carried into the next comparison.
      switch (pick(0, 9)) {
        case 0:
          picture.clear();
          break;
        case 1:
        case 2:
          picture.locate(pick(1, GraphicsScreen::kRows), pick(1, GraphicsScreen::kColumns));
          break;
        case 3:
          picture.colour(pick(0, 15));
          break;
        case 4:
        case 5:
        case 6:
          // A palette colour is packed as blue * 65536 + green * 256 + red, each from 0 to 63.
          picture.set_palette(pick(0, 15),
                              pick(0, 63) * 65536.0f + pick(0, 63) * 256 + pick(0, 63));
          break;
        default:
          // Up to 90 glyphs, so a run can be longer than a row of 80.
          picture.item(std::string(pick(1, 90), glyph_pool[pick(0, 7)]));
      }
      screen.show();
      ASSERT_EQ(differences(screen.terminal, picture), "") << "after step " << step;
    }
  }
}

TEST_F(GraphicsRendererTest, AShowRedrawsOnlyTheCellsThatLookDifferent) {
  Screen screen(output_, 30, 80);
  GraphicsScreen& picture = screen.picture;
  picture.colour(1);
  picture.item("ones");
  picture.item("    ");  // blanks in 1: their colour cannot be seen
  picture.colour(2);
  picture.item("twos");
  screen.show();

  struct Change {
    const char* name;
    void (*change)(GraphicsScreen&);
    int redrawn;  // cells written
  };
  // The changes build on each other, so their order matters: attribute 2 can match attribute 1
  // only after that was set to blue 7. Attribute 1 costs 4 cells, the letters of "ones", and not
  // the 4 blanks after them. Attribute 2 also costs 4, since its letters change colour even though
  // the new colour is already on the screen. The background costs 30 * 80 = 2400.
  const Change kChanges[] = {
      {"nothing", [](GraphicsScreen&) {}, 0},
      {"an entry set to its own colour", [](GraphicsScreen& p) { p.set_palette(1, 42 * 65536.0f); },
       0},
      {"an entry no visible cell uses", [](GraphicsScreen& p) { p.set_palette(9, 5); }, 0},
      {"attribute 1", [](GraphicsScreen& p) { p.set_palette(1, 7 * 65536.0f); }, 4},
      {"attribute 2 made equal to 1's colour",
       [](GraphicsScreen& p) { p.set_palette(2, 7 * 65536.0f); }, 4},
      {"one glyph",
       [](GraphicsScreen& p) {
         p.locate(1, 2);
         p.item("N");
       },
       1},
      {"the background", [](GraphicsScreen& p) { p.set_palette(0, 1); },
       GraphicsScreen::kRows * GraphicsScreen::kColumns},
  };
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    change.change(picture);
    // A terminal fed only this show has exactly the redrawn cells written.
    Emulator redrawn(30, 80);
    // A cell this fresh emulator was not sent stays 0, while a written blank is not 0, so the
    // non-zero cells are the redrawn ones.
    redrawn.feed(screen.show());
    int written = 0;
    for (int row = 1; row <= 30; ++row) {
      for (int column = 1; column <= 80; ++column) written += redrawn.character(row, column) != 0;
    }
    EXPECT_EQ(written, change.redrawn);
    EXPECT_EQ(differences(screen.terminal, picture), "");
  }
}

TEST_F(GraphicsRendererTest, RawCharsetWritesBytesAndNeverAControl) {
  Screen screen(output_, 30, 80, Charset::kRaw);
  // Sent as is, the glyph 27 and the three characters after it would erase the screen. It must
  // come out as '?', with "[2J" left as plain text.
  screen.picture.item("\xdb\x1b[2J");
  const std::string written = screen.show();
  EXPECT_NE(written.find("\xdb?[2J"), std::string::npos) << written;
}

TEST_F(GraphicsRendererTest, RepaintsAfterAFailedWrite) {
  Screen screen(output_, 30, 80);
  screen.picture.item("shown");
  screen.show();

  output_.refusing = true;  // as a terminal that went away
  screen.picture.locate(10, 1);
  screen.picture.item("lost on the way");
  screen.picture.set_palette(15, 10);
  // Called on the renderer directly, because the sink refuses the bytes and the emulator has
  // nothing to be fed.
  screen.renderer.show(screen.picture);
  output_.refusing = false;

  // The picture has not changed since the refused show. A renderer that still took that show as
  // done would write nothing here, and the lost text would stay missing.
  screen.show();
  EXPECT_EQ(differences(screen.terminal, screen.picture), "");
}

TEST_F(GraphicsRendererTest, AfterForgettingTheTerminalAShowTakesItAndPaintsThePictureWhole) {
  for (const auto& [rows, columns] : {std::pair{30, 80}, std::pair{32, 100}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    Screen screen(output_, rows, columns);
    // A blue background differs from the black needed around the picture, so in the 32 x 100
    // window a wrongly coloured margin shows up.
    screen.picture.set_palette(0, 5 * 65536.0f);
    screen.picture.colour(3);
    // 2399 full blocks fill the picture up to its last cell, so shell text left on the screen
    // would be noticed.
    screen.picture.item(std::string(30 * 80 - 1, '\xdb'));
    screen.show();
    // As a stop leaves it, with a shell's lines on the text screen.
    screen.terminal.feed(screen.renderer.leave_sequence() + "$ fg\r\n" + std::string(120, 's'));

    // Without this call the unchanged picture would count as shown, and the emulator would stay on
    // its text screen.
    screen.renderer.forget_terminal_state();
    screen.show();
    EXPECT_TRUE(screen.terminal.alternate_screen());
    EXPECT_FALSE(screen.terminal.cursor_visible());
    EXPECT_EQ(differences(screen.terminal, screen.picture), "");
  }
}

TEST_F(GraphicsRendererTest, EndGivesTheTextScreenBackAsItWas) {
  Emulator terminal(30, 80);
  terminal.feed("$ murmlix K\r\n");
  GraphicsRenderer renderer(output_, xterm_capabilities(), Charset::kUtf8);
  renderer.begin();
  GraphicsScreen picture;
  picture.item("picture");
  renderer.show(picture);
  renderer.end();
  const std::string written = output_.take();
  terminal.feed(written);
  EXPECT_FALSE(terminal.alternate_screen());
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.character(1, 1), U'$');
  EXPECT_EQ(terminal.character(2, 1), 0U);
  // The leave sequence has to be the last output, or later bytes would land on the text screen.
  EXPECT_TRUE(written.ends_with(renderer.leave_sequence())) << "nothing follows";
  const std::string& leave = renderer.leave_sequence();
  EXPECT_LT(leave.find("\x1b[2J"), leave.find("\x1b[?1049l"))
      << "cleared first, for a terminal that ignores the alternate screen";
  // The cursor is back at row 2, column 1, where it was before begin(). 80 characters fill that
  // row and the 81st wraps to row 3.
  terminal.feed(std::string(81, 'y'));
  EXPECT_EQ(terminal.character(3, 1), U'y') << "auto-wrap is back on";
  const VTermScreenCell after = terminal.cell(3, 1);
  // The text must come out in the terminal's default colours, which shows that the picture's
  // colours were reset.
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&after.fg) && VTERM_COLOR_IS_DEFAULT_BG(&after.bg));
}

// A terminal that can redefine its colours, as xterm's entry says it without COLORTERM.
TerminalCapabilities own_palette_terminal() {
  TerminalCapabilities capabilities = xterm_capabilities();
  capabilities.true_colour = false;
  // Writes an entry as readable text, such as <10:984,0,0>, so that the tests can look for it in
  // the output.
  capabilities.set_palette = [](int index, int red, int green, int blue) {
    return "<" + std::to_string(index) + ":" + std::to_string(red) + "," + std::to_string(green) +
           "," + std::to_string(blue) + ">";
  };
  return capabilities;
}

// The cells of a changed entry are written again after it, for a terminal that recolours only
// what it draws after the change (xterm); blanks and the cells of other entries are not.
TEST_F(GraphicsRendererTest, InTheTerminalsOwnPaletteAFadeWritesTheCellsOfTheChangedEntryAgain) {
  GraphicsRenderer renderer(output_, own_palette_terminal(), Charset::kUtf8);
  renderer.begin();
  // Entry 0 is made black and chosen as background before the erase, because the erase fills the
  // window with the current background.
  EXPECT_EQ(output_.take(), "\x1b[?1049h\x1b[?25l\x1b[?7l<0:0,0,0>\x1b[0;37;40m\x1b[2J\x1b[H");
  GraphicsScreen picture;
  picture.switch_mode();
  picture.colour(12);
  // "x" takes column 1 and "ZY RK" columns 2 to 6. The blank in column 4 already looks right after
  // the clear, so it is skipped and the cursor jumps to column 5.
  picture.item("x");
  picture.colour(10);
  picture.item("ZY RK");
  renderer.show(picture);
  const std::string first = output_.take();
  EXPECT_NE(first.find("\x1b[92mZY\x1b[1;5HRK"), std::string::npos) << first;
  EXPECT_NE(first.find("<10:333,1000,333>"), std::string::npos) << "the standard light green";

  picture.set_palette(10, 62);  // red 62 of 63
  renderer.show(picture);
  // 62 * 1000 / 63 is 984. Only the four letters of entry 10 return; "x" in entry 12 and the blank
  // do not. No colour sequence is needed, as colour 10 is still the current one from the show
  // before.
  EXPECT_EQ(output_.take(), "<10:984,0,0>\x1b[1;2HZY\x1b[1;5HRK");
  renderer.show(picture);
  EXPECT_EQ(output_.take(), "") << "nothing changed, nothing written";

  renderer.end();
  const std::string leave = output_.take();
  EXPECT_NE(leave.find("\x1b]104\x07"), std::string::npos) << "the terminal's palette back";
  EXPECT_EQ(leave, renderer.leave_sequence());
}

TEST_F(GraphicsRendererTest, APaletteThatCannotBePutBackIsLeftAlone) {
  TerminalCapabilities capabilities = own_palette_terminal();
  // Without a way to restore the palette, the renderer must not touch it and falls back to the
  // nearest colours, although set_palette is still there.
  capabilities.reset_palette.clear();  // initc without oc, as rxvt-unicode's entry has
  Screen screen(output_, 30, 80, Charset::kUtf8, capabilities);
  screen.picture.colour(10);
  screen.picture.item("ZYRK");
  screen.picture.set_palette(10, 40);
  std::string written = screen.show();
  screen.renderer.end();
  written += output_.take();
  EXPECT_EQ(written.find('<'), std::string::npos) << "no palette entry set";
  const VTermColor shown = screen.terminal.cell(1, 1).fg;
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown));
  // Red 40 of 63 is about 162 of 255. The 256-colour cube has red levels 135 and 175 around it;
  // 175 is closer, and its number is 16 + 3 * 36 = 124.
  EXPECT_EQ(shown.indexed.idx, 124) << "the nearest of 256 colours";
}

TEST_F(GraphicsRendererTest, ElseEachColourIsTheNearestTheTerminalHas) {
  for (const int colours : {256, 8}) {
    SCOPED_TRACE(std::to_string(colours) + " colours");
    TerminalCapabilities capabilities = xterm_capabilities();
    capabilities.true_colour = false;
    // Both sizes take the same path through colour_of; the count only decides which colours may be
    // chosen from.
    capabilities.colours = colours;
    Screen screen(output_, 30, 80, Charset::kUtf8, capabilities);
    screen.picture.colour(4);
    screen.picture.item("red");
    screen.picture.set_palette(4, 40);  // a dark red of 40 of 63
    const std::string written = screen.show();
    const VTermColor shown = screen.terminal.cell(1, 1).fg;
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown));
    EXPECT_EQ(shown.indexed.idx, colours == 256 ? 124 : 1) << written;  // (175, 0, 0), (170, 0, 0)
    // Neither a 24-bit colour nor a palette change may reach a terminal that offers only numbered
    // colours.
    EXPECT_EQ(written.find("38;2"), std::string::npos);
    EXPECT_EQ(written.find("\x1b]"), std::string::npos) << "no palette is redefined";
  }
}

TEST_F(GraphicsRendererTest, WithoutAnAlternateScreenThePictureIsClearedAtTheEnd) {
  TerminalCapabilities capabilities = xterm_capabilities();
  // With both strings empty nothing saves the text screen, so the erase in the leave sequence is
  // what removes the picture.
  capabilities.enter_alternate.clear();
  capabilities.leave_alternate.clear();
  GraphicsRenderer renderer(output_, capabilities, Charset::kUtf8);
  renderer.begin();
  GraphicsScreen picture;
  picture.item("picture");
  renderer.show(picture);
  renderer.end();
  const std::string written = output_.take();
  EXPECT_EQ(written.find("\x1b[?1049"), std::string::npos);
  Emulator terminal(30, 80);
  // The whole session is fed at once, since only the state after end() matters here.
  terminal.feed(written);
  EXPECT_EQ(terminal.character(1, 1), 0U) << "nothing of the picture stays";
  EXPECT_TRUE(terminal.cursor_visible());
}

TEST(GraphicsRendererCanShowTest, NeedsCursorAddressingAndEightColours) {
  TerminalCapabilities capabilities = ansi_bbs_capabilities();
  EXPECT_TRUE(GraphicsRenderer::can_show(capabilities));
  // The steps build on each other: no colours fails, true colour then makes up for a count of 0,
  // and losing cursor addressing fails even with true colour still on.
  capabilities.colours = 0;
  EXPECT_FALSE(GraphicsRenderer::can_show(capabilities));
  capabilities.true_colour = true;
  EXPECT_TRUE(GraphicsRenderer::can_show(capabilities));
  capabilities.cursor_addressing = false;
  EXPECT_FALSE(GraphicsRenderer::can_show(capabilities));
}

}  // namespace
}  // namespace murmlix
