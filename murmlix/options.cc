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

void random_rumor_output(Context& run) { write_rumor_output(run.env, random_pick(run.env)); }
void info_screen(Context& run) { show_info(run.console); }
// Only the sysop's runs look for the outputs' leftovers: the scan would cost every logon a read
// of the directory.
void reset(Context& run) {
  remove_output_leftovers(run.env);
  reset_with_default_rumors(run);
}
void add_or_replace(Context& run) {
  remove_output_leftovers(run.env);
  add_or_replace_rumor(run);
}

// The order is the one boards have always relied on; words are compared whole.
constexpr Option kOptions[] = {
    {"I", "version information", false, kNoBoardFile, kNoBoardFile, info_screen},
    {"K", "credits screen", false, kNoBoardFile, kNoBoardFile, show_credits},
    {"N", "reset with the default rumors", false, kNoBoardFile, kDataFile, reset},
    {"R", "random rumor into murmlix.ans", true, kDataFile, kRumorOutputFile, random_rumor_output},
    {"E", "one input item from COM1", false, kNoBoardFile, kNoBoardFile, serial_input},
    {"L", "listing into murmlixs.ans", true, kDataFile, kListingFile, write_rumor_listing},
    {"A", "add or replace a rumor", false, kDataFile, kDataFile, add_or_replace},
    {"C1", "random rumor to COM1", false, kDataFile, kNoBoardFile, modem_send},
};

}  // namespace

std::span<const Option> options() { return kOptions; }

}  // namespace murmlix
