/*
 * Writes the rumor to a replacement file that is committed only after both writes, and clears the
 * leftovers of both output files.
 */
#include "store/rumor_output.h"

#include <memory>

#include "store/board_files.h"

namespace murmlix {

void write_rumor_output(Env& env, std::string_view text) {
  std::unique_ptr<OutputFile> output = env.replace_output(kRumorOutputName);
  output->write("\r\n");
  output->write(text);
  output->commit();
}

void remove_output_leftovers(Env& env) {
  env.remove_leftovers_of(kRumorOutputName);
  env.remove_leftovers_of(kListingName);
}

}  // namespace murmlix
