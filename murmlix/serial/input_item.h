// One input item as a caller sends it over the line, read and never echoed.
#pragma once

#include "murmlix/serial/serial_port.h"

namespace murmlix {

// Skips leading blanks. A quoted item runs to the next double quote, commas and CRs included.
// Any other runs to the first comma or CR: LF and NUL are dropped, and a CR right after an LF
// does not end it.
class InputItemEnd {
 public:
  enum class Verdict {
    kNotPart,  // a leading blank, the opening quote, a dropped LF or NUL
    kPart,
    kEnd,  // the comma, CR or closing quote: nothing after it belongs to the item
  };

  // What the next byte the caller sends is to the item. Only the quoting state is kept, so an
  // item of any length costs the same.
  Verdict next(unsigned char byte);

 private:
  enum class State : unsigned char { kLeadingBlanks, kQuoted, kUnquoted };
  State state_ = State::kLeadingBlanks;
  bool after_line_feed_ = false;
};

// Reads the item E takes, nothing past its end, and holds nothing of it: the item is discarded.
void skip_input_item(SerialPort& port);

}  // namespace murmlix
