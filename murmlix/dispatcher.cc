/*
 * Joins the arguments into one option word and runs the feature whose word equals it exactly, so
 * "R L" or a trailing blank selects nothing. A branch that returns skips the banner; R and L go on
 * through the remaining tests to reach it.
 */
#include "murmlix/dispatcher.h"

#include "common/ascii.h"
#include "murmlix/credits/credits.h"
#include "murmlix/editor/add_replace.h"
#include "murmlix/listing.h"
#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/serial/serial_options.h"
#include "store/random_pick.h"
#include "store/rumor_output.h"

namespace murmlix {

std::string option_word(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  // Without a carriage return, find gives npos, and npos - start still exceeds what is left, so
  // substr keeps all of it.
  return ascii_upper(std::string_view(tail).substr(start, tail.find('\r', start) - start));
}

void dispatch(Context& run, std::string_view word) {
  if (word.empty()) return show_usage(run.console);
  if (word == "I") return show_info(run.console);
  if (word == "K") return show_credits(run);
  // The sysop's runs; the scan for leftovers would cost every logon a read of the directory.
  if (word == "N" || word == "A") remove_output_leftovers(run.env);
  if (word == "N") return reset_with_default_rumors(run);
  if (word == "R") write_rumor_output(run.env, random_pick(run.env));
  if (word == "E") return serial_input(run);
  if (word == "L") write_rumor_listing(run);
  if (word == "A") return add_or_replace_rumor(run);
  if (word == "C1") return modem_send(run);
  show_closing_banner(run.console);
}

}  // namespace murmlix
