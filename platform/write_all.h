// Writing to the terminal or the output pipe of a program.
#pragma once

#include <string_view>

#include "common/byte_sink.h"

namespace murmlix {

// Writes all bytes, retrying interrupted and short writes, so that no escape sequence is left
// cut. False when the descriptor took no more (a closed pipe, a terminal gone).
bool write_all(int fd, std::string_view bytes);

// The painters' sink on a descriptor (not owned).
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) override { return write_all(fd_, bytes); }

 private:
  int fd_;
};

}  // namespace murmlix
