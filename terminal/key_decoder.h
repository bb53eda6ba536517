// Turns the bytes a terminal sends into the keys the keyboard poll gives: one byte for an
// ordinary key, 00h and the PC scan code for an extended key. Pure state machine, no I/O.
//
// Choices where terminals leave room:
// - ESC followed by a byte that starts no sequence (anything but "[" or "O") is the Escape key,
//   and that byte is then decoded as usual: ESC x gives 27 then "x", ESC ESC [A gives 27 then Up.
// - A lone ESC stays pending until on_pause(): only the caller knows no byte followed in time.
//   Once "[" or "O" came, the sequence waits for its remaining bytes however slowly they come.
// - A byte outside 20h-7Eh inside a sequence gives up the sequence as one unknown key and is
//   then decoded as usual (an ESC there starts the next sequence).
// - Modifier parameters are ignored: ESC[1;5A is Up.
// - DEL (7Fh) is Backspace (08h). LF stays byte 10 (Ctrl-J), as the PC gives Ctrl-Enter.
// - NUL (Ctrl-@, Ctrl-Space) is 00h 03h, the PC's code for it, so a key is never a lone 00h.
// - Raw keys: bytes 80h-FFh are typed characters (code page 437 callers); 8-bit C1 introducers
//   are not decoded.
// - UTF-8 keys (a terminal whose console shows code page 437 as UTF-8): a UTF-8 character is one
//   key, the code page 437 byte of its glyph (é is 82h), the inverse of what the console shows.
//   A character without such a byte is an extended key of no known scan code, which the features
//   ignore as they ignore any; an invalid or cut sequence is dropped byte by byte. Characters
//   are never controls: one whose glyph stands for a control byte (U+263A, 01h) has no byte.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace murmlix {

// PC scan codes of the extended keys.
namespace scan_code {
inline constexpr char kUnknown = 0x00;  // any other well-formed sequence
inline constexpr char kCtrlAt = 0x03;
inline constexpr char kShiftTab = 0x0F;
inline constexpr char kF1 = 0x3B;  // F2..F10 follow one by one up to 44h
inline constexpr char kHome = 0x47;
inline constexpr char kUp = 0x48;
inline constexpr char kPageUp = 0x49;
inline constexpr char kLeft = 0x4B;
inline constexpr char kRight = 0x4D;
inline constexpr char kEnd = 0x4F;
inline constexpr char kDown = 0x50;
inline constexpr char kPageDown = 0x51;
inline constexpr char kInsert = 0x52;
inline constexpr char kDelete = 0x53;
inline constexpr char kF11 = static_cast<char>(0x85);
inline constexpr char kF12 = static_cast<char>(0x86);
}  // namespace scan_code

inline std::string extended_key(char scan) { return std::string(1, '\0') + scan; }

class KeyDecoder {
 public:
  enum class Bytes { kRaw, kUtf8 };
  explicit KeyDecoder(Bytes bytes = Bytes::kRaw) : bytes_(bytes) {}

  // A sequence this long without its final byte is given up (a garbled or hostile stream).
  static constexpr std::size_t kMaxSequenceLength = 32;

  void feed(std::string_view bytes);
  // No byte followed in time: a pending lone ESC is the Escape key.
  void on_pause();
  // Whether a lone ESC waits for on_pause() to tell it from the start of a sequence.
  bool awaits_pause() const { return state_ == State::kEscape; }

  bool has_key() const { return !keys_.empty(); }
  // The oldest decoded key, or "" when none is waiting.
  std::string take_key();

 private:
  enum class State {
    kGround,
    kEscape,         // ESC
    kControl,        // ESC [ and parameter or intermediate bytes
    kSingleShift,    // ESC O
    kLinuxFunction,  // ESC [ [ (Linux console F1-F5)
    kMouse,          // ESC [ M and its three raw bytes
    kOverlong,       // the rest of a sequence too long to keep, given as one unknown key
    kCharacter,      // a UTF-8 lead byte and part of its continuation bytes
  };

  void feed_byte(unsigned char byte);
  void feed_ground(unsigned char byte);
  void feed_control(unsigned char byte);
  void start_character(unsigned char lead);
  void feed_character(unsigned char byte);
  void finish_control(unsigned char final_byte);
  void finish(char scan);
  void give_up();

  Bytes bytes_;
  State state_ = State::kGround;
  std::size_t length_ = 0;  // bytes of the pending sequence, ESC included
  std::string parameters_;  // parameter and intermediate bytes after ESC [
  // The pending UTF-8 character: its lead byte, its code point so far, its continuation bytes
  // come and still to come.
  unsigned char lead_ = 0;
  char32_t code_point_ = 0;
  int continuations_seen_ = 0;
  int continuations_left_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace murmlix
