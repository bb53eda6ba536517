#include "murmlix/listing.h"

#include <string>

#include "common/file_channel.h"
#include "murmlix/texts.h"
#include "store/data_file.h"

namespace murmlix {

void write_rumor_listing(Context& run) {
  DataFile data(run.env, FileMode::kReadDenyWrite);
  Single count = read_count(data);
  std::unique_ptr<OutputFile> output = run.env.replace_output(kListingName);
  FileChannel listing(*output);
  listing.zone();
  listing.zone();
  print_line(listing, std::string("  Murmlix ") + std::string(kVersion));
  listing.zone();
  listing.zone();
  print_line(listing, "- Rumor Listing -");
  print_line(listing, "");
  listing.item("Total Rumors listed:");
  print_line(listing, print_form(count));
  const Single limit = count;
  std::string line;  // reused: a listing of 100,000 rumors stays quick
  for (Single k = 1; k <= limit; k += 1) {
    // The items of one statement written as one.
    line = print_form(k);
    line += "- ";
    line += data.read(k + Single{1});
    print_line(listing, line);
    // A float counter stops growing at 2^24: a corrupt huge count must still end.
    if (k + Single{1} == k) break;
  }
  output->commit();
  data.close();
}

}  // namespace murmlix
