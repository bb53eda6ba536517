#include "murmlix/listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/file_channel.h"
#include "murmlix/version.h"
#include "store/board_files.h"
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
  data.read_ahead(2, limit + Single{1});
  // The items of one statement written as one, composed in place: a listing of a million
  // rumors allocates nothing per rumor.
  char line[kPrintFormCapacity + 2 + kMaxTextLength];
  for (Single k = 1; k <= limit; k += 1) {
    char* end = write_print_form(line, k);
    *end++ = '-';
    *end++ = ' ';
    const std::string_view text = data.text(k + Single{1});
    end = std::copy(text.begin(), text.end(), end);
    listing.line({line, static_cast<std::size_t>(end - line)});
    // A float counter stops growing at 2^24: a corrupt huge count must still end.
    if (k + Single{1} == k) break;
  }
  output->commit();
  data.close();
}

}  // namespace murmlix
