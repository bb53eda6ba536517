#include "murmlix/reset.h"

#include "build_config.h"
#include "store/data_file.h"

namespace murmlix {

std::vector<std::string> default_rumors() {
  return {
      "\x1b[0;1mwhy ask why?\x1b[0m",
      "\x1b[0;1;33m/g for unlimited downloads\x1b[0m",
      "\x1b[0;1;31mALT-H \x1b[0;33mfor Help\x1b[0m",
      "\x1b[0;1;32myou have dialed a number in which long distance charges apply\x1b[0m",
      "\x1b[0;35mMurmlix - \x1b[0;1;32mKORVAN '91\x1b[0m",
      std::string("\x1b[0;31mZYRK BBS - \x1b[0;1;34m") + build::kBbsPhone +
          " \x1b[0;36m<<300 megz/USR Dual Standard>>\x1b[0m",
  };
}

void reset_with_default_rumors(Context& run) {
  // The delete goes by the lower-case name; names match without regard to case.
  run.env.remove_shared(kDataFileName);
  DataFile data(run.env, FileMode::kWriteDenyRead);
  print_line(run.console, "Creating murmlix.dat and adding 6 default rumors...");
  data.write(1, "6");
  Single record = 2;
  for (const std::string& rumor : default_rumors()) data.write(record++, rumor);
  data.flush_to_disk();
  data.close();
}

}  // namespace murmlix
