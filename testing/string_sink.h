// A ByteSink that keeps what it is given, and can refuse it as a terminal that went away does.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/byte_sink.h"

namespace murmlix::test {

class StringSink : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (refusing) return false;
    written_ += bytes;
    return true;
  }
  // What came since the last take().
  std::string take() { return std::exchange(written_, {}); }
  const std::string& peek() const { return written_; }

  bool refusing = false;

 private:
  std::string written_;
};

}  // namespace murmlix::test
