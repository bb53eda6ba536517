#include "murmlix/serial/input_item.h"

namespace murmlix {

InputItemEnd::Verdict InputItemEnd::next(unsigned char byte) {
  switch (state_) {
    case State::kLeadingBlanks:
      if (byte == ' ') return Verdict::kNotPart;
      if (byte == '"') {
        state_ = State::kQuoted;
        return Verdict::kNotPart;
      }
      state_ = State::kUnquoted;
      return next(byte);
    case State::kQuoted:
      return byte == '"' ? Verdict::kEnd : Verdict::kPart;
    case State::kUnquoted:
      break;
  }
  // A NUL leaves the state as it was, so it cannot part an LF from the CR after it.
  if (byte == '\0') return Verdict::kNotPart;
  if (byte == ',' || (byte == '\r' && !after_line_feed_)) return Verdict::kEnd;
  after_line_feed_ = byte == '\n';
  return after_line_feed_ ? Verdict::kNotPart : Verdict::kPart;
}

void skip_input_item(SerialPort& port) {
  InputItemEnd end;
  while (end.next(port.receive()) != InputItemEnd::Verdict::kEnd) {
  }
}

}  // namespace murmlix
