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
  // The new file is built aside and takes the old one's place whole, so no other node ever finds
  // the data file missing or partial, and a failure leaves the old one as it was. Refused as the
  // delete of the old file would be; names match without regard to case.
  std::unique_ptr<OutputFile> data = run.env.replace_shared(kDataFileName);
  print_line(run.console, "Creating murmlix.dat and adding 6 default rumors...");
  std::vector<std::string> records = default_rumors();
  records.insert(records.begin(), "6");
  data->write(data_file_of(records));
  data->commit();
}

}  // namespace murmlix
