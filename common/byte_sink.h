// Where the painters' bytes go: the terminal on standard output in the programs, a string in
// the tests.
#pragma once

#include <string_view>

namespace murmlix {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all bytes, none cut; false when no more could be written (a terminal gone).
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace murmlix
