#include "platform/file_channel.h"

#include <string>

namespace murmlix {

void FileChannel::item(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') {
      column_ = 0;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      ++column_;
    }
  }
  file_.write(bytes);
}

void FileChannel::zone() { item(std::string(kPrintZone - column_ % kPrintZone, ' ')); }

void FileChannel::end_line() { item("\r\n"); }

}  // namespace murmlix
