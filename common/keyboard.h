// The keyboard poll: nothing, one byte for an ordinary key, or 00h and a scan code for an
// extended key.
#pragma once

#include <exception>
#include <string>

namespace murmlix {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Returns at once; empty when no key is waiting.
  virtual std::string poll() = 0;
  // Blocks until a key arrives, using no CPU while it waits.
  virtual std::string wait() = 0;
};

// No key can ever come again (end of standard input, the terminal hung up): the run ends in the
// orderly way and writes nothing further.
class InputEnded : public std::exception {
 public:
  const char* what() const noexcept override { return "input ended"; }
};

}  // namespace murmlix
