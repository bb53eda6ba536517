// Shows the console as a stream on standard output: glyphs and line ends "\n". Used while the
// output is not a full-screen terminal.
#pragma once

#include <optional>
#include <string>

#include "common/charset.h"
#include "common/console.h"
#include "common/terminal.h"

namespace murmlix {

class StreamOutput : public ConsoleListener {
 public:
  // Glyphs in the terminal's charset, asked only when a glyph outside printable ASCII comes
  // (the locale costs time to load, and most runs print none). A clear is written only to a
  // terminal, as the terminal's own clear (none where its entry has none, TERM=dumb); its
  // capabilities are read at the first clear, which only the info screen asks for.
  explicit StreamOutput(Terminal& terminal);
  ~StreamOutput() override;  // flushes

  void on_glyph(unsigned char glyph) override;
  void on_new_row() override;
  void on_clear() override;
  void flush();

 private:
  Terminal& terminal_;
  std::optional<Charset> charset_;
  std::optional<std::string> clear_;
  std::string pending_;
};

}  // namespace murmlix
