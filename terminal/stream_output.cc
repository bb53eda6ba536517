/*
 * Gathers console events as bytes in one pending string, so that many glyphs cost a single write.
 */
#include "terminal/stream_output.h"

#include <cstddef>

#include "common/cp437.h"

namespace murmlix {

namespace {

constexpr std::size_t kFlushThreshold = 4096;

}  // namespace

StreamOutput::StreamOutput(Terminal& terminal) : terminal_(terminal) {}

// The terminal must outlive this object, because the last pending bytes are written here.
StreamOutput::~StreamOutput() { flush(); }

void StreamOutput::on_glyph(unsigned char glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) {
    pending_ += static_cast<char>(glyph);
  } else {
    if (!charset_) charset_ = terminal_.charset();
    if (charset_ == Charset::kUtf8) {
      pending_ += cp437_utf8(glyph);
    } else {
      pending_ += cp437_raw(glyph);
    }
  }
  // A glyph is appended whole before this check, so a write at the threshold never cuts a UTF-8
  // sequence in two.
  if (pending_.size() > kFlushThreshold) flush();
}

void StreamOutput::on_new_row() {
  pending_ += '\n';
  if (pending_.size() > kFlushThreshold) flush();
}

void StreamOutput::on_clear() {
  if (!terminal_.output_is_terminal()) return;
  if (!clear_) clear_ = terminal_.capabilities().clear_sequence;
  pending_ += *clear_;
}

// A reader that went away (EPIPE) or any other failure drops the output: the program carries on.
void StreamOutput::flush() {
  if (pending_.empty()) return;
  terminal_.output().write(pending_);
  pending_.clear();
}

}  // namespace murmlix
