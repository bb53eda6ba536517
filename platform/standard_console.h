// The console of a program, shown on standard output.
#pragma once

#include "common/console.h"
#include "platform/stream_output.h"

namespace murmlix {

class StandardConsole {
 public:
  StandardConsole();
  ~StandardConsole() { output_.flush(); }

  Console& console() { return console_; }
  void flush() { output_.flush(); }

 private:
  StreamOutput output_;
  Console console_;
};

// Ignores the signals that would kill a run half-way instead of letting it report: a full
// file-size limit (SIGXFSZ: the write fails as a full disk) and a closed output pipe.
void ignore_fatal_signals();

}  // namespace murmlix
