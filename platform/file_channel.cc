/*
 * Passes bytes on to the file unchanged while keeping count of the print column, which zone()
 * needs to pad to the next zone.
 */
#include "platform/file_channel.h"

#include <algorithm>
#include <string>

namespace murmlix {

void FileChannel::item(std::string_view bytes) {
  std::string_view since_return = bytes;
  if (std::size_t last_return = bytes.rfind('\r'); last_return != std::string_view::npos) {
    column_ = 0;
    since_return.remove_prefix(last_return + 1);
  }
  column_ += static_cast<int>(std::count_if(since_return.begin(), since_return.end(), [](char c) {
    // Control bytes take no column; the cast keeps bytes from 0x80 up from comparing as negative
    // and being left out.
    return static_cast<unsigned char>(c) >= 0x20;
  }));
  file_.write(bytes);
}

// At the start of a zone the remainder is 0, so a whole zone of blanks is written, never none.
void FileChannel::zone() { item(std::string(kPrintZone - column_ % kPrintZone, ' ')); }

void FileChannel::end_line() { item("\r\n"); }

}  // namespace murmlix
