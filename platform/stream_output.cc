/*
 * Collects the console's glyphs and row ends as text and writes them to the descriptor in batches.
 * The listener calls append to pending_; flush() hands it to write_all and empties it, once a
 * glyph or row end takes it past 4096 bytes, when a caller asks, and on destruction.
 */
#include "platform/stream_output.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstddef>

#include "common/cp437.h"
#include "platform/write_all.h"

namespace murmlix {

namespace {

constexpr std::size_t kFlushThreshold = 4096;

}  // namespace

StreamOutput::StreamOutput(int fd, std::optional<Charset> charset, bool terminal)
    : fd_(fd), charset_(charset), terminal_(terminal) {}

StreamOutput::~StreamOutput() { flush(); }

void StreamOutput::on_glyph(unsigned char glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) {
    pending_ += static_cast<char>(glyph);
  } else {
    // The answer is stored in charset_, so the locale is asked at most once for each object.
    if (!charset_) charset_ = locale_is_utf8() ? Charset::kUtf8 : Charset::kRaw;
    if (charset_ == Charset::kUtf8) {
      pending_ += cp437_utf8(glyph);
    } else {
      pending_ += cp437_raw(glyph);
    }
  }
  if (pending_.size() > kFlushThreshold) flush();
}

void StreamOutput::on_new_row() {
  pending_ += '\n';
  if (pending_.size() > kFlushThreshold) flush();
}

void StreamOutput::on_clear() {
  if (terminal_) pending_ += "\x1b[H\x1b[2J";
}

// A reader that went away (EPIPE) or any other failure drops the output: the program carries on.
void StreamOutput::flush() {
  write_all(fd_, pending_);
  pending_.clear();
}

bool locale_is_utf8() {
  // nl_langinfo reports on the locale in force, which is "C" until setlocale takes one from the
  // environment, so this call comes first.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

}  // namespace murmlix
