// Writing to the terminal or the output pipe of a program.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "common/byte_sink.h"

namespace murmlix {

// Writes all bytes, retrying interrupted and short writes, so that no escape sequence is left
// cut. False when the descriptor took no more (a closed pipe, a terminal gone, a full disk), with
// errno saying why: ENOSPC where a write took nothing without saying.
bool write_all(int fd, std::string_view bytes);

// As write_all, but gives up (false) once fd has taken no byte for stall_limit: a reader that
// stops reading must not hold the program for ever. Neither the descriptor's flags nor its
// options are touched; a write the kernel holds is cut short by a timer's SIGALRM. A write
// that took part of its bytes just before it was held counts as progress, so a stall is seen
// within twice stall_limit.
bool write_all_within(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit);

// The painters' sink on a descriptor (not owned).
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes) override;

  // From now on a write that makes no progress for stall_limit gives up, and every later write
  // is dropped at once: the reader has shown it takes nothing.
  void bound_stalls(std::chrono::milliseconds stall_limit) { stall_limit_ = stall_limit; }

 private:
  int fd_;
  std::optional<std::chrono::milliseconds> stall_limit_;
  bool stalled_ = false;
};

}  // namespace murmlix
