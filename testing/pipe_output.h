// Catches what a writer sends to a descriptor: a pipe large enough for a whole repaint, so the
// writer never blocks; take() returns what came since the last take().
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace murmlix::testing {

class PipeOutput {
 public:
  PipeOutput() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
    EXPECT_EQ(::fcntl(read_end_, F_SETFL, O_NONBLOCK), 0);
    EXPECT_GE(::fcntl(write_end_, F_SETPIPE_SZ, 1 << 20), 1 << 20);
  }
  ~PipeOutput() {
    ::close(read_end_);
    ::close(write_end_);
  }
  PipeOutput(const PipeOutput&) = delete;
  PipeOutput& operator=(const PipeOutput&) = delete;

  int fd() const { return write_end_; }
  std::string take() {
    std::string out;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) out.append(buffer, got);
    return out;
  }

 private:
  int read_end_;
  int write_end_;
};

// The code point of one UTF-8 character of at most three bytes (every CP437 glyph is).
inline char32_t decode_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1) return byte(0);
  if (text.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

}  // namespace murmlix::testing
