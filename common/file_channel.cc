#include "common/file_channel.h"

#include <string.h>

#include <algorithm>
#include <string>

namespace murmlix {

void FileChannel::item(std::string_view bytes) {
  // Only a zone move needs the column, so keep the bytes since the last carriage return and
  // count them then, instead of counting every byte a listing writes.
  const void* last_return = ::memrchr(bytes.data(), '\r', bytes.size());
  if (last_return != nullptr) {
    line_.assign(static_cast<const char*>(last_return) + 1, bytes.data() + bytes.size());
  } else {
    line_.append(bytes);
  }
  file_.write(bytes);
}

void FileChannel::zone() {
  auto column = std::count_if(line_.begin(), line_.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
  item(std::string(kPrintZone - column % kPrintZone, ' '));
}

void FileChannel::end_line() {
  line_.clear();
  file_.write("\r\n");
}

void FileChannel::line(std::string_view text) {
  line_.clear();
  file_.write(text);
  file_.write("\r\n");
}

}  // namespace murmlix
