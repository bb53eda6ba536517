// Print statements into an output file: CR LF line ends, zones counted from the file's column.
#pragma once

#include <string>

#include "common/channel.h"
#include "common/env.h"

namespace murmlix {

class FileChannel : public Channel {
 public:
  explicit FileChannel(OutputFile& file) : file_(file) {}

  void item(std::string_view bytes) override;
  void zone() override;
  void end_line() override;
  // print_line(*this, text) for the many lines of a listing: nothing of it is kept for the
  // column, which its line end starts again anyway.
  void line(std::string_view text);

 private:
  OutputFile& file_;
  // What was written since the last carriage return: its bytes of 20h or more are the column.
  std::string line_;
};

}  // namespace murmlix
