// Shows the console as a stream on a descriptor (standard output): glyphs and line ends "\n".
// Used while the output is not a full-screen terminal.
#pragma once

#include <optional>
#include <string>

#include "common/console.h"
#include "terminal/charset.h"

namespace murmlix {

class StreamOutput : public ConsoleListener {
 public:
  // Glyphs in the charset; without one, as the locale's codeset says, asked only when a glyph
  // outside printable ASCII comes (the locale costs time to load, and most runs print none).
  // terminal: the descriptor is a terminal, so a clear may be written as an escape sequence;
  // otherwise none is ever written.
  StreamOutput(int fd, std::optional<Charset> charset, bool terminal);
  ~StreamOutput() override;  // flushes

  void on_glyph(unsigned char glyph) override;
  void on_new_row() override;
  void on_clear() override;
  void flush();

 private:
  int fd_;
  std::optional<Charset> charset_;
  bool terminal_;
  std::string pending_;
};

// Whether the locale's codeset (LC_CTYPE from the environment) is UTF-8.
bool locale_is_utf8();

}  // namespace murmlix
