/*
 * Defines the table of the program's options and hands it out through options(). Each row ties an
 * option word to the function that carries it out, the board files it names and its help text,
 * which is written in man-page markup. The functions all take the Context alone, so those that
 * need other arguments, or a clean-up first, get a small wrapper here. A new option needs a
 * function of that form and a row; what the help text promises has to be kept in step with the
 * function by hand.
 */
#include "murmlix/options.h"

#include "murmlix/credits/credits.h"
#include "murmlix/editor/add_replace.h"
#include "murmlix/listing.h"
#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/serial/serial_options.h"
#include "store/random_pick.h"
#include "store/rumor_output.h"

namespace murmlix {
namespace {

// The pick is an argument, so it is finished before write_rumor_output is entered: if picking
// throws, the output function never runs.
void random_rumor_output(Context& run) { write_rumor_output(run.env, random_pick(run.env)); }
// Passes on the console alone, so the screen gets no access to the environment through the
// Context; its row accordingly has kNoBoardFile in both places.
void info_screen(Context& run) { show_info(run.console); }
// Only the sysop's runs look for the outputs' leftovers: the scan would cost every logon a read
// of the directory.
void reset(Context& run) {
  // Comes before the reset, so an exception here ends the run while the rumors are still
  // untouched.
  remove_output_leftovers(run.env);
  reset_with_default_rumors(run);
}
void add_or_replace(Context& run) {
  // Done before the editor opens, so a failure here cannot cost the sysop a rumor already typed.
  // The clean-up therefore also takes place when the rumor is dropped in the end.
  remove_output_leftovers(run.env);
  add_or_replace_rumor(run);
}

// The order is the one boards have always relied on; words are compared whole.
constexpr Option kOptions[] = {
    {"I", "version information", false, kNoBoardFile, kNoBoardFile, info_screen, 0,
     R"(Clears the screen and shows the version information: the release date and
the changes since the previous version.
The clear is the terminal's own, as
.B TERM
names it; a terminal without one
.RB ( TERM=dumb )
is not cleared, nor is output that is no terminal.)"},
    {"K", "credits screen", false, kNoBoardFile, kNoBoardFile, show_credits, 5,
     R"(The credits screen: the board's name fades in, a line of credits with the
phone number lights up, and any key fades everything out.
It needs a terminal of at least 80 columns and 30 rows (or of unset size)
with 8 colours or more.
The fades are in 24\-bit colour where
.B COLORTERM
says so, in the terminal's own palette where it can be redefined and put back
at the end (an entry with
.BR oc ),
and in the nearest colours the terminal has elsewhere.
Where the terminal has an alternate screen its screen comes back as it was;
elsewhere it is cleared.
Without such a terminal the failure line is printed.)"},
    {"N", "reset with the default rumors", false, kNoBoardFile, kDataFile, reset, 4,
     R"(Throws every rumor away and writes the data file anew with a count of 6 and
the six default rumors, printing
.RB \(dq "Creating murmlix.dat and adding 6 default rumors..." \(dq.
The data file must exist: on a new board run
.B murmlix L
(or any other reader) first, which creates it empty.
The new file is written beside the old one and renamed over it, keeping its
permissions (and, for root, its owner): other nodes read the old rumors until
then and never find the file missing or partial, and a reset that fails or is
killed leaves the old file as it was.)"},
    {"R", "random rumor into murmlix.ans", true, kDataFile, kRumorOutputFile, random_rumor_output,
     1,
     R"(Picks a rumor at random and writes it into
.IR murmlix.ans :
a carriage return and line feed, then the rumor exactly as stored.
A missing data file is created empty; with no rumors the file holds only
the line end.)"},
    {"E", "one input item from COM1", false, kNoBoardFile, kNoBoardFile, serial_input, 7,
     R"(Waits for the carrier on COM1 (at most 15 seconds), reads one item from the
caller, at 300 bit/s, 7 data bits, even parity, 1 stop bit, up to a comma or
a carriage return (or between double quotes), and ends.
Nothing is echoed, nothing after the item is read and the item is not kept.
A caller who stays on the line is waited for without limit; one who hangs
up, and any other failure, gets the failure line.)"},
    {"L", "listing into murmlixs.ans", true, kDataFile, kListingFile, write_rumor_listing, 2,
     R"(Writes every rumor into
.IR murmlixs.ans :
a title of two lines, an empty line,
.RB \(dq "Total Rumors listed:" \(dq
with the count, then one line per rumor, its number, a dash and its text.)"},
    {"A", "add or replace a rumor", false, kDataFile, kDataFile, add_or_replace, 3,
     R"(The rumor editor, on a terminal of at least 80 columns and 25 rows (or of
unset size) that can place its cursor with ANSI moves (not
.B TERM=dumb
or
.BR vt52 ).
Type the rumor; a line holds up to 75 characters.
.B Ctrl\-N
ends a line and starts the next one, up to three;
.B Ctrl\-K
asks for a colour (1 to 7, as the legend on the screen shows), whether it is
bright and whether it blinks, and puts the colour into the text as an ANSI
sequence;
.B Backspace
takes back the last character or colour.
.B Enter
ends the rumor and asks
.RB \(dq "Save rumor, Abort, Replace exsisting rumor [S/A/R]" \(dq:
.B S
appends the rumor and raises the count,
.B R
asks for the number of the rumor to put it in place of
(one outside 1 to the count gives
.RB \(dq "Invalid Rumor" \(dq
and writes nothing),
any other key drops it.
A window shrunk below that while the editor runs is cleared until it is
large enough again.
On a smaller terminal the editor does not start and the failure line is
printed.
Keys may also come from a pipe, with the screen written to standard output.
The end of the input before the rumor is saved writes nothing.)"},
    {"C1", "random rumor to COM1", false, kDataFile, kNoBoardFile, modem_send, 6,
     R"(Sends a random rumor straight to the caller on COM1, at 300 bit/s, 8 data
bits, no parity, 1 stop bit, in ASCII mode: tabs go out as blanks, a line
feed after a carriage return is dropped, and the byte 1Ah ends the text.
COM1 must show DSR within 10 seconds and CTS while bytes go out, and take
the bytes: a caller who takes nothing for 10 seconds, or has hung up before
the bytes are out, counts as no caller.
Then, and on any failure, the program prints
.RB \(dq "DEVICE TIMEOUT" \(dq
and
.RB \(dq "you are not on\-line..." \(dq.)"},
};

}  // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep it.
// Its length comes from the array: a row added above is included without any count to change, and
// callers see the rows in table order.
std::span<const Option> options() { return kOptions; }

}  // namespace murmlix
