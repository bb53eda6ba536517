#include "terminal/key_decoder.h"

#include <optional>
#include <utility>

#include "common/cp437.h"

namespace murmlix {
namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kDelByte = 0x7F;
constexpr std::size_t kMouseReportLength = 6;  // ESC [ M button column row

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The continuation bytes a UTF-8 lead byte takes; 0 for a byte that leads nothing (a
// continuation, C0 and C1 that only overlong forms start, F5 to FF beyond U+10FFFF).
int continuations_after(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// The second byte's range is narrower after these leads: no overlong form, no surrogate, nothing
// beyond U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char byte) {
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

bool inside_sequence(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }
bool parameter_or_intermediate(unsigned char byte) { return byte <= 0x3F; }

// The keys both ESC [ x and ESC O x mean.
char scan_for_final(unsigned char final_byte) {
  switch (final_byte) {
    case 'A':
      return scan_code::kUp;
    case 'B':
      return scan_code::kDown;
    case 'C':
      return scan_code::kRight;
    case 'D':
      return scan_code::kLeft;
    case 'H':
      return scan_code::kHome;
    case 'F':
      return scan_code::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<char>(scan_code::kF1 + (final_byte - 'P'));
    default:
      return scan_code::kUnknown;
  }
}

// ESC [ n ~
char scan_for_tilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan_code::kHome;
    case 2:
      return scan_code::kInsert;
    case 3:
      return scan_code::kDelete;
    case 4:
    case 8:
      return scan_code::kEnd;
    case 5:
      return scan_code::kPageUp;
    case 6:
      return scan_code::kPageDown;
    case 23:
      return scan_code::kF11;
    case 24:
      return scan_code::kF12;
  }
  if (number >= 11 && number <= 15) return static_cast<char>(scan_code::kF1 + (number - 11));
  if (number >= 17 && number <= 21) return static_cast<char>(scan_code::kF1 + 5 + (number - 17));
  return scan_code::kUnknown;
}

// Plain numeric parameters ("5", "1;5", "3:1") as keys send them; anything else (private
// markers such as "?" or "<", intermediates) means no key we know.
bool numeric_parameters(std::string_view parameters) {
  return parameters.find_first_not_of("0123456789;:") == std::string_view::npos;
}

int first_parameter(std::string_view parameters) {
  int value = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    if (value < 1000) value = value * 10 + (c - '0');  // no key number is that long
  }
  return value;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char byte : bytes) feed_byte(static_cast<unsigned char>(byte));
}

void KeyDecoder::on_pause() {
  if (state_ != State::kEscape) return;
  keys_.emplace_back(1, static_cast<char>(kEscByte));
  state_ = State::kGround;
}

std::string KeyDecoder::take_key() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::feed_byte(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      feed_ground(byte);
      return;
    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kControl : State::kSingleShift;
        length_ = 2;
        return;
      }
      keys_.emplace_back(1, static_cast<char>(kEscByte));
      state_ = State::kGround;
      feed_ground(byte);
      return;
    case State::kMouse:
      // The report's bytes are raw coordinates: any value belongs to it.
      if (++length_ == kMouseReportLength) finish(scan_code::kUnknown);
      return;
    case State::kCharacter:
      feed_character(byte);
      return;
    case State::kOverlong:
      // Swallowed through its final byte, so none of it can arrive as typed text; a byte that
      // cannot be part of it ends it and counts on its own.
      if (inside_sequence(byte) && parameter_or_intermediate(byte)) return;
      state_ = State::kGround;
      if (!inside_sequence(byte)) feed_ground(byte);
      return;
    default:
      break;
  }
  if (!inside_sequence(byte)) {
    give_up();
    feed_ground(byte);
    return;
  }
  ++length_;
  switch (state_) {
    case State::kControl:
      feed_control(byte);
      return;
    case State::kSingleShift:
      finish(scan_for_final(byte));
      return;
    case State::kLinuxFunction:
      finish(byte >= 'A' && byte <= 'E' ? static_cast<char>(scan_code::kF1 + (byte - 'A'))
                                        : scan_code::kUnknown);
      return;
    default:
      return;
  }
}

void KeyDecoder::feed_ground(unsigned char byte) {
  if (byte == kEscByte) {
    state_ = State::kEscape;
    length_ = 1;
  } else if (byte == kDelByte) {
    keys_.emplace_back("\b");
  } else if (byte == 0) {
    keys_.push_back(extended_key(scan_code::kCtrlAt));
  } else if (byte >= 0x80 && bytes_ == Bytes::kUtf8) {
    start_character(byte);
  } else {
    keys_.emplace_back(1, static_cast<char>(byte));
  }
}

void KeyDecoder::start_character(unsigned char lead) {
  continuations_left_ = continuations_after(lead);
  if (continuations_left_ == 0) return;  // dropped
  lead_ = lead;
  code_point_ = lead & (0x3F >> continuations_left_);
  continuations_seen_ = 0;
  state_ = State::kCharacter;
}

void KeyDecoder::feed_character(unsigned char byte) {
  if (!is_continuation(byte) || (continuations_seen_ == 0 && !second_byte_fits(lead_, byte))) {
    // The bytes so far are dropped; this one starts afresh.
    state_ = State::kGround;
    feed_ground(byte);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  ++continuations_seen_;
  if (--continuations_left_ > 0) return;
  state_ = State::kGround;
  const std::optional<unsigned char> glyph = cp437_byte_of(code_point_);
  keys_.push_back(glyph ? std::string(1, static_cast<char>(*glyph))
                        : extended_key(scan_code::kUnknown));
}

void KeyDecoder::feed_control(unsigned char byte) {
  if (parameter_or_intermediate(byte)) {
    parameters_.push_back(static_cast<char>(byte));
    if (length_ >= kMaxSequenceLength) {
      give_up();
      state_ = State::kOverlong;
    }
    return;
  }
  if (parameters_.empty() && byte == '[') {
    state_ = State::kLinuxFunction;
  } else if (parameters_.empty() && byte == 'M') {
    state_ = State::kMouse;
  } else {
    finish_control(byte);
  }
}

void KeyDecoder::finish_control(unsigned char final_byte) {
  if (!numeric_parameters(parameters_)) return give_up();
  if (final_byte == '~') return finish(scan_for_tilde(first_parameter(parameters_)));
  if (final_byte == 'Z') return finish(scan_code::kShiftTab);
  finish(scan_for_final(final_byte));
}

void KeyDecoder::finish(char scan) {
  keys_.push_back(extended_key(scan));
  state_ = State::kGround;
  length_ = 0;
  parameters_.clear();
}

void KeyDecoder::give_up() { finish(scan_code::kUnknown); }

}  // namespace murmlix
