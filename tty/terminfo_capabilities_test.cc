// Entries installed with ncurses-base (xterm-256color, linux, screen, ansi, pcansi, vt100, dumb)
// and ncurses-term (xterm-direct, lpr, unknown), and entries of the test's own compiled by tic.
#include "tty/terminfo_capabilities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "testing/scratch_directory.h"

// Last: term.h defines a macro for every capability's long name.
#include <term.h>

// Expected capabilities name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace murmlix {
namespace {

// Control characters spelt out, so a mismatch shows which byte differs.
std::string visible(std::string_view text) {
  std::string out;
  // Unsigned, because a signed char would make bytes from 0x80 up negative: they would pass the
  // test for < 0x20, print as ffffff80 and the like, and all be cut to \xff.
  for (unsigned char c : text) {
    if (c == 0x1b) {
      out += "\\E";
    } else if (c < 0x20 || c >= 0x7f) {
      // Holds four characters and the terminating null: 0x07 becomes \x07.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Every field but set_palette, on one line.
std::string describe(const TerminalCapabilities& c) {
  std::ostringstream out;
  out << "cup=" << c.cursor_addressing << " colors=" << c.colours << " bold=" << c.bold
      << " blink=" << c.blink << " bce=" << c.back_colour_erase << " rgb=" << c.true_colour
      << " civis=" << visible(c.hide_cursor) << " cnorm=" << visible(c.show_cursor)
      << " rmam=" << visible(c.wrap_off) << " smam=" << visible(c.wrap_on)
      << " smcup=" << visible(c.enter_alternate) << " rmcup=" << visible(c.leave_alternate)
      << " oc=" << visible(c.reset_palette);
  return out.str();
}

// What set_palette makes of one colour, with an index initc writes in hexadecimal on some
// terminals; nullopt without set_palette.
std::optional<std::string> palette_sample(const TerminalCapabilities& c) {
  if (!c.set_palette) return std::nullopt;
  // Index 12 tells decimal from hexadecimal: xterm-256color writes 12, linux writes c. Components
  // run from 0 to 1000, so 1000, 500, 0 come out as FF, 7F, 00 where the entry scales them to
  // bytes (500 * 255 / 1000 is 127).
  return c.set_palette(12, 1000, 500, 0);
}

// An omitted bold, blink or cursor_addressing stands for true, which is why dumb has to write all
// three out as false.
struct EntryCase {
  const char* term;
  TerminalCapabilities expected;  // set_palette aside
  // nullopt demands that set_palette be unset; a setter that returned an empty string would not
  // match it.
  std::optional<std::string> palette;
};

void expect_capabilities(const EntryCase& c) {
  SCOPED_TRACE(c.term);
  // With no COLORTERM, true_colour can come only from the entry's own RGB.
  const TerminalCapabilities actual = read_terminal_capabilities(c.term, nullptr);
  EXPECT_EQ(describe(actual), describe(c.expected));
  EXPECT_EQ(palette_sample(actual), c.palette);
}

TEST(TerminfoCapabilitiesTest, InstalledEntries) {
  // A palette is expected only where the entry has both ccc and a string initc, here
  // xterm-256color and linux.
  const EntryCase cases[] = {
      {"xterm-256color",
       {.colours = 256,
        .back_colour_erase = true,
        .hide_cursor = "\x1b[?25l",
        .show_cursor = "\x1b[?12l\x1b[?25h",
        .wrap_off = "\x1b[?7l",
        .wrap_on = "\x1b[?7h",
        .enter_alternate = "\x1b[?1049h\x1b[22;0;0t",
        .leave_alternate = "\x1b[?1049l\x1b[23;0;0t",
        .reset_palette = "\x1b]104\x07"},
       "\x1b]4;12;rgb:FF/7F/00\x1b\\"},
      {"xterm-direct",
       {.colours = 0x1000000,
        .back_colour_erase = true,
        .true_colour = true,  // its RGB flag
        .hide_cursor = "\x1b[?25l",
        .show_cursor = "\x1b[?12l\x1b[?25h",
        .wrap_off = "\x1b[?7l",
        .wrap_on = "\x1b[?7h",
        .enter_alternate = "\x1b[?1049h\x1b[22;0;0t",
        .leave_alternate = "\x1b[?1049l\x1b[23;0;0t"},
       std::nullopt},
      {"linux",
       {.colours = 8,
        .back_colour_erase = true,
        .hide_cursor = "\x1b[?25l\x1b[?1c",
        .show_cursor = "\x1b[?25h\x1b[?0c",
        .wrap_off = "\x1b[?7l",
        .wrap_on = "\x1b[?7h",
        .reset_palette = "\x1b]R"},
       "\x1b]Pcff7f00"},
      {"screen",
       {.colours = 8,
        .hide_cursor = "\x1b[?25l",
        .show_cursor = "\x1b[34h\x1b[?25h",
        .enter_alternate = "\x1b[?1049h",
        .leave_alternate = "\x1b[?1049l"},
       std::nullopt},
      {"ansi", {.colours = 8}, std::nullopt},
      {"pcansi", {.colours = 8}, std::nullopt},
      // Its bold and blink carry padding; the strings kept here have none.
      {"vt100", {.colours = 0, .wrap_off = "\x1b[?7l", .wrap_on = "\x1b[?7h"}, std::nullopt},
      {"dumb",
       {.cursor_addressing = false, .colours = 0, .bold = false, .blink = false},
       std::nullopt},
      // Hard copy: setupterm loads the entry but reports an error.
      {"lpr",
       {.cursor_addressing = false, .colours = 0, .bold = false, .blink = false},
       std::nullopt},
  };
  for (const auto& c : cases) expect_capabilities(c);
}

// The screens write ECMA-48 cursor moves: an entry whose cup is another kind has none for them.
// The info screen clears with the entry's own clear, or not at all.
TEST(TerminfoCapabilitiesTest, CursorAddressingOnlyOfTheAnsiKindAndTheEntrysClear) {
  // The reader formats cup for row 4, column 9, counted from 0, and accepts only ESC [5;10H. The
  // vt52 form cannot match that, and dumb has no cup to format. An entry without clear gives an
  // empty string, not a default sequence.
  const struct {
    const char* term;
    bool cursor_addressing;
    const char* clear;
  } cases[] = {
      {"xterm-256color", true, "\x1b[H\x1b[2J"},
      {"linux", true, "\x1b[H\x1b[J"},
      {"vt52", false, "\x1bH\x1bJ"},  // cup is ESC Y row column
      {"dumb", false, ""},
      {"no-such-terminal", true, "\x1b[H\x1b[2J"},  // the ANSI-BBS subset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCapabilities actual = read_terminal_capabilities(c.term, nullptr);
    EXPECT_EQ(actual.cursor_addressing, c.cursor_addressing);
    // Compared here because describe does not print clear_sequence.
    EXPECT_EQ(visible(actual.clear_sequence), visible(c.clear));
  }
}

// Names that find no entry, and "unknown", the generic entry setupterm will not use.
constexpr const char* kNoEntry[] = {nullptr, "", "no-such-terminal", "unknown"};

// Null and the empty name return before libtinfo is asked; the other two get as far as setupterm
// and end with a status other than 1. The expected value comes from ansi_bbs_capabilities()
// itself, so this test pins the fallback and not what the subset contains.
TEST(TerminfoCapabilitiesTest, WithoutAnEntryTheAnsiBbsSubset) {
  const TerminalCapabilities ansi = ansi_bbs_capabilities();
  for (const char* term : kNoEntry) {
    // COLORTERM describes the terminal an entry names; without one it is not trusted either.
    for (const char* colorterm : {static_cast<const char*>(nullptr), "truecolor"}) {
      SCOPED_TRACE(::testing::Message() << "TERM " << (term ? term : "unset") << ", COLORTERM "
                                        << (colorterm ? colorterm : "unset"));
      const TerminalCapabilities actual = read_terminal_capabilities(term, colorterm);
      EXPECT_EQ(describe(actual), describe(ansi));
      EXPECT_EQ(palette_sample(actual), palette_sample(ansi));
    }
  }
}

TEST(TerminfoCapabilitiesTest, ColortermOrTheEntryGivesTrueColour) {
  // COLORTERM is compared as a whole word without regard to case, so TrueColor counts and
  // truecolour does not. It can only add true colour: xterm-direct keeps it under "no" because its
  // RGB flag is enough.
  const struct {
    const char* term;
    const char* colorterm;
    bool true_colour;
  } cases[] = {
      {"xterm-256color", "truecolor", true}, {"xterm-256color", "24bit", true},
      {"xterm-256color", "TrueColor", true}, {"xterm-256color", "24BIT", true},
      {"linux", "truecolor", true},          {"xterm-256color", "truecolour", false},
      {"xterm-256color", "yes", false},      {"xterm-256color", "256", false},
      {"xterm-256color", "", false},         {"xterm-256color", nullptr, false},
      {"xterm-direct", nullptr, true},       {"xterm-direct", "no", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.term << " with COLORTERM " << (c.colorterm ? c.colorterm : "unset"));
    EXPECT_EQ(read_terminal_capabilities(c.term, c.colorterm).true_colour, c.true_colour);
  }
}

TEST(TerminfoCapabilitiesTest, PaletteOfAnEntryServesAfterOthersWereLoadedAndFreed) {
  const TerminalCapabilities xterm = read_terminal_capabilities("xterm-256color", nullptr);
  const TerminalCapabilities console = read_terminal_capabilities("linux", nullptr);
  // The result is dropped: the call is there to load and free one more entry before the kept
  // setters are used.
  read_terminal_capabilities("screen", nullptr);
  // Each setter owns a copy of its initc template, so it must not matter that the entries are
  // gone. Alternating twice would also show anything one template left behind in the library for
  // the other.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(xterm.set_palette(0, 0, 0, 1000), "\x1b]4;0;rgb:00/00/FF\x1b\\");
    // Seven digits follow the P: f for index 15, then ff for each of the three components.
    EXPECT_EQ(console.set_palette(15, 1000, 1000, 1000), "\x1b]Pfffffff");
  }
}

TEST(TerminfoCapabilitiesTest, LeavesTheCurrentTerminalAsItWas) {
  int status = 0;
  ::setupterm("linux", -1, &status);
  ASSERT_EQ(status, 1);
  TERMINAL* const current = cur_term;
  // One name for each way through the reader: an entry loaded, one loaded although setupterm
  // reports an error, a generic one it unloads again, and none found.
  for (const char* term : {"xterm-256color", "lpr", "unknown", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    read_terminal_capabilities(term, nullptr);
    EXPECT_EQ(cur_term, current);
    // The pointer alone would not show that lookups are answered from the old entry again; 8 is
    // the linux value, where xterm-256color would give 256.
    EXPECT_EQ(::tigetnum("colors"), 8);
  }
  ::del_curterm(current);
}

TEST(TerminfoCapabilitiesTest, WritesNothingToTheTerminal) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int saved[3];
  // Input, output and error output all lead to the pseudo-terminal, so whatever the library prints
  // or asks can be read from master. Make no gtest check until they are restored: its failure
  // message would go there too.
  for (int fd = 0; fd < 3; ++fd) {
    saved[fd] = ::dup(fd);
    ::dup2(slave, fd);
  }
  for (const char* term : {"xterm-256color", "lpr", "dumb", "unknown", "no-such-terminal"}) {
    read_terminal_capabilities(term, nullptr);
  }
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  // Nothing to read is the expected outcome, and a blocking read would then wait forever.
  ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
  char byte;
  // The slave must still be open here: once its last descriptor is closed, Linux fails this read
  // with EIO instead of EAGAIN.
  EXPECT_EQ(::read(master, &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(slave);
  ::close(master);
}

// Entries of the test's own, found through TERMINFO.
constexpr char kSource[] =
    "padded|padding in every string kept,\n"
    "\tam, ccc, colors#16, RGB#8,\n"
    "\tcivis=\\E[?25l$<5>, cnorm=$<2.5*/>\\E[?25h,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH$<5>, bold=\\E[1m$<2>,\n"
    "\tinitc=\\E]4;%p1%d;%p2%d/%p3%d/%p4%d$<20>,\n"
    "\toc=\\E]104\\007$<50>, rmam=\\E[?7l$<10/>, smam=\\E[?7h$<.5>,\n"
    // $<*>, $<x> and an unclosed $<5 are no padding to tputs, which sends them as they stand.
    "\trmcup=\\E[?1049l$<1>\\E[23t$<*>, smcup=\\E[?1049h$<x>$<5,\n"
    "rgb-string|direct colour named by a string,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, RGB=8/8/8,\n"
    "initc-alone|colours that cannot be redefined without ccc,\n"
    "\tcolors#8, cup=\\E[%i%p1%d;%p2%dH, initc=\\E]4;%p1%d;%p2%d/%p3%d/%p4%d,\n";

// Compiles kSource with tic for each test and points TERMINFO at the result, then puts the
// variable back as it was. TERMINFO belongs to the whole process, so a value left behind would
// change which entries later tests find.
class TerminfoCompiledEntriesTest : public test::ScratchDirectory {
 protected:
  void SetUp() override {
    test::ScratchDirectory::SetUp();
    // Saved before any assertion can fail, because gtest runs TearDown even after a fatal failure
    // in SetUp. It is copied because the setenv below may invalidate the pointer getenv returned.
    if (const char* terminfo = std::getenv("TERMINFO")) saved_terminfo_ = terminfo;
    write_file("entries.src", kSource);
    // Without -x tic would drop RGB, which is not among the predefined capabilities.
    ASSERT_EQ(std::system("tic -x -o terminfo entries.src"), 0);
    // Absolute, so TERMINFO does not depend on the working directory and a test can build a full
    // file path from it.
    directory_ = (std::filesystem::current_path() / "terminfo").string();
    ASSERT_EQ(::setenv("TERMINFO", directory_.c_str(), 1), 0);
  }
  void TearDown() override {
    if (saved_terminfo_) {
      ::setenv("TERMINFO", saved_terminfo_->c_str(), 1);
    } else {
      ::unsetenv("TERMINFO");
    }
    test::ScratchDirectory::TearDown();
  }

  std::string directory_;

 private:
  // nullopt when TERMINFO was unset, which TearDown restores by removing the variable instead of
  // leaving it empty.
  std::optional<std::string> saved_terminfo_;
};

TEST_F(TerminfoCompiledEntriesTest, PaddingRemovedAndExtendedCapabilitiesRead) {
  // The initc of padded prints its parameters unscaled, hence 1000/500/0, and its $<20> is removed
  // from what tiparm returns, not from the template. Its cup matches only once $<5> is gone. In
  // rgb-string, RGB is a string, so the flag and number lookups fail and tigetstr decides; it has
  // no colors, and the negative answer for that is raised to 0. initc-alone has initc but no ccc,
  // so it gets no setter.
  const EntryCase cases[] = {
      {"padded",
       {.colours = 16,
        .blink = false,
        .true_colour = true,  // RGB as a number
        .hide_cursor = "\x1b[?25l",
        .show_cursor = "\x1b[?25h",
        .wrap_off = "\x1b[?7l",
        .wrap_on = "\x1b[?7h",
        .enter_alternate = "\x1b[?1049h$<x>$<5",
        .leave_alternate = "\x1b[?1049l\x1b[23t$<*>",
        .reset_palette = "\x1b]104\x07"},
       "\x1b]4;12;1000/500/0"},
      {"rgb-string",
       {.colours = 0, .bold = false, .blink = false, .true_colour = true},
       std::nullopt},
      {"initc-alone", {.colours = 8, .bold = false, .blink = false}, std::nullopt},
  };
  for (const auto& c : cases) expect_capabilities(c);
}

TEST_F(TerminfoCompiledEntriesTest, ANameWithASlashIsNoPath) {
  const std::string file = directory_ + "/p/padded";
  // tic files an entry under the first letter of its name. Checking that the file exists rules out
  // a missing entry as the reason for the fallback below.
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  // With TERMINFO gone, the name itself is the only thing left that points at the compiled entry.
  // TearDown sets the variable again whatever the test did to it.
  ASSERT_EQ(::unsetenv("TERMINFO"), 0);
  const TerminalCapabilities ansi = ansi_bbs_capabilities();
  const std::string scratch = std::filesystem::current_path().filename().string();
  // An absolute path, one that goes up and back down through the scratch directory, and one below
  // the working directory: each would reach the file if the name were opened as a path.
  for (const std::string& term :
       {file, "../" + scratch + "/terminfo/p/padded", std::string("terminfo/p/padded")}) {
    SCOPED_TRACE(term);
    EXPECT_EQ(describe(read_terminal_capabilities(term.c_str(), nullptr)), describe(ansi));
  }
}

}  // namespace
}  // namespace murmlix
