// The key decoder on byte streams with pauses at input-chosen points. Two kinds of input:
// - any bytes, cut into arrivals and paused at chosen points: every key is one byte other than
//   00h or 00h and a code, no more keys than bytes, and the cuts change nothing;
// - a script of keys as terminals (or garbled lines) send them: plain bytes, lone ESCs, whole
//   sequences of any length, sequences broken off by a control byte. Each gives exactly its own
//   keys, so nothing of a sequence, such as its "[" or final letter, comes out as a typed key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "terminal/key_decoder.h"

namespace murmlix {
namespace {

constexpr char kEsc = '\x1b';

struct Arrival {
  std::string bytes;
  bool pause_after = false;
};

void check_key(const std::string& key) {
  FUZZ_CHECK(key.size() == 1 || key.size() == 2);
  if (key.size() == 1) FUZZ_CHECK(key[0] != '\0');
  if (key.size() == 2) FUZZ_CHECK(key[0] == '\0');
}

// Feeds the arrivals, pausing where they say and at the end, as the keyboard poll would.
std::vector<std::string> decode(const std::vector<Arrival>& arrivals,
                                KeyDecoder::Bytes bytes = KeyDecoder::Bytes::kRaw) {
  KeyDecoder decoder(bytes);
  std::vector<std::string> keys;
  auto take_all = [&] {
    while (decoder.has_key()) keys.push_back(decoder.take_key());
    FUZZ_CHECK(decoder.take_key().empty());
  };
  for (const Arrival& arrival : arrivals) {
    decoder.feed(arrival.bytes);
    take_all();
    if (arrival.pause_after) {
      decoder.on_pause();
      FUZZ_CHECK(!decoder.awaits_pause());
      take_all();
    }
  }
  decoder.on_pause();
  take_all();
  for (const std::string& key : keys) check_key(key);
  return keys;
}

// The same bytes and pauses, one byte per arrival.
std::vector<Arrival> byte_by_byte(const std::vector<Arrival>& arrivals) {
  std::vector<Arrival> single;
  for (const Arrival& arrival : arrivals) {
    for (char byte : arrival.bytes) single.push_back({std::string(1, byte)});
    if (!single.empty())
      single.back().pause_after = single.back().pause_after || arrival.pause_after;
  }
  return single;
}

void check_any_bytes(FuzzedDataProvider& input) {
  std::vector<Arrival> arrivals;
  std::size_t bytes = 0;
  while (input.remaining_bytes() > 0) {
    Arrival arrival;
    arrival.pause_after = input.ConsumeBool();
    arrival.bytes = input.ConsumeRandomLengthString(40);
    bytes += arrival.bytes.size();
    arrivals.push_back(std::move(arrival));
  }
  for (const auto mode : {KeyDecoder::Bytes::kRaw, KeyDecoder::Bytes::kUtf8}) {
    const std::vector<std::string> keys = decode(arrivals, mode);
    FUZZ_CHECK(keys.size() <= bytes);
    FUZZ_CHECK(decode(byte_by_byte(arrivals), mode) == keys);
  }
}

// What a plain byte gives as a key.
std::string key_of_byte(unsigned char byte) {
  if (byte == 0x7F) return "\b";
  if (byte == 0) return extended_key(scan_code::kCtrlAt);
  return std::string(1, static_cast<char>(byte));
}

unsigned char byte_in(FuzzedDataProvider& input, unsigned char lowest, unsigned char highest) {
  return input.ConsumeIntegralInRange(lowest, highest);
}

// A byte that cannot stand inside a sequence (and is no ESC): it breaks one off.
unsigned char breaking_byte(FuzzedDataProvider& input) {
  const unsigned char byte = input.ConsumeIntegral<unsigned char>();
  if (byte == kEsc) return 0x7F;
  return byte >= 0x20 && byte <= 0x7E ? static_cast<unsigned char>(byte + 0x80) : byte;
}

// One key as a terminal sends it, and the keys it must decode to (kAnyExtended: any extended
// key, whichever code it has).
struct Token {
  std::string bytes;
  std::vector<std::string> keys;
};

const std::string kAnyExtended(1, '\0');

// ESC "[", parameter and intermediate bytes, a final byte: one key, however many parameters
// (past the decoder's longest sequence too: their rest must not come out as typed keys).
Token control_sequence(FuzzedDataProvider& input) {
  std::string bytes = "\x1b[";
  const std::size_t parameters =
      input.ConsumeIntegralInRange<std::size_t>(0, 2 * KeyDecoder::kMaxSequenceLength);
  for (std::size_t i = 0; i < parameters; ++i) bytes.push_back(byte_in(input, 0x20, 0x3F));
  const unsigned char final_byte = byte_in(input, 0x40, 0x7E);
  bytes.push_back(static_cast<char>(final_byte));
  if (parameters == 0 && final_byte == '[') bytes.push_back(byte_in(input, 0x20, 0x7E));
  if (parameters == 0 && final_byte == 'M') {
    for (int i = 0; i < 3; ++i) bytes.push_back(input.ConsumeIntegral<char>());
  }
  return {bytes, {kAnyExtended}};
}

Token next_token(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      const unsigned char byte = input.ConsumeIntegral<unsigned char>();
      if (byte == kEsc) return {"\x1b", {"\x1b"}};
      return {std::string(1, static_cast<char>(byte)), {key_of_byte(byte)}};
    }
    case 1:
      return {"\x1b", {"\x1b"}};
    case 2:
      return control_sequence(input);
    case 3:
      return {std::string("\x1bO") + static_cast<char>(byte_in(input, 0x20, 0x7E)), {kAnyExtended}};
    default: {
      // Broken off early, or after more parameters than any sequence the decoder knows.
      std::string bytes = input.ConsumeBool() ? "\x1bO" : "\x1b[";
      if (bytes[1] == '[') {
        const auto parameters =
            input.ConsumeIntegralInRange<std::size_t>(0, 2 * KeyDecoder::kMaxSequenceLength);
        for (std::size_t i = 0; i < parameters; ++i) bytes.push_back(byte_in(input, 0x30, 0x3F));
      }
      const unsigned char breaker = breaking_byte(input);
      bytes.push_back(static_cast<char>(breaker));
      return {bytes, {kAnyExtended, key_of_byte(breaker)}};
    }
  }
}

bool matches(const std::vector<std::string>& keys, const std::vector<std::string>& expected) {
  if (keys.size() != expected.size()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (expected[i] == kAnyExtended ? keys[i].size() != 2 : keys[i] != expected[i]) return false;
  }
  return true;
}

std::vector<std::string> arrivals_bytes(const std::vector<Arrival>& arrivals) {
  std::vector<std::string> bytes;
  for (const Arrival& arrival : arrivals) bytes.push_back(arrival.bytes);
  return bytes;
}

// For the report of a broken check: each piece in hexadecimal.
void print_keys(const char* label, const std::vector<std::string>& pieces) {
  std::fprintf(stderr, "%s:", label);
  for (const std::string& piece : pieces) {
    std::fprintf(stderr, " ");
    for (unsigned char byte : piece) std::fprintf(stderr, "%02X", byte);
  }
  std::fprintf(stderr, "\n");
}

void check_key_script(FuzzedDataProvider& input) {
  constexpr int kMostTokens = 64;
  std::vector<Arrival> arrivals;
  std::vector<std::string> expected;
  bool after_lone_escape = false;
  for (int t = 0; t < kMostTokens && input.remaining_bytes() > 0; ++t) {
    const Token token = next_token(input);
    expected.insert(expected.end(), token.keys.begin(), token.keys.end());
    const bool lone_escape = token.bytes == "\x1b";
    for (std::size_t i = 0; i < token.bytes.size(); ++i) {
      const char byte = token.bytes[i];
      // After a lone ESC a "[" or "O" would start a sequence; the pause tells them apart.
      if (i == 0 && after_lone_escape && (byte == '[' || byte == 'O')) {
        arrivals.back().pause_after = true;
      }
      // A pause ends its arrival: the next byte comes in a new one.
      if (arrivals.empty() || arrivals.back().pause_after || input.ConsumeBool()) {
        arrivals.emplace_back();
      }
      arrivals.back().bytes.push_back(byte);
      // Never right after a sequence's ESC: a pause there means no sequence follows.
      const bool sequence_escape = i == 0 && byte == kEsc && !lone_escape;
      if (!sequence_escape && input.ConsumeBool()) arrivals.back().pause_after = true;
    }
    after_lone_escape = lone_escape && !arrivals.back().pause_after;
  }
  const std::vector<std::string> keys = decode(arrivals);
  if (!matches(keys, expected)) {
    print_keys("bytes", arrivals_bytes(arrivals));
    print_keys("expected keys (00: any extended key)", expected);
    print_keys("decoded keys", keys);
  }
  FUZZ_CHECK(matches(keys, expected));
}

}  // namespace
}  // namespace murmlix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    murmlix::check_any_bytes(input);
  } else {
    murmlix::check_key_script(input);
  }
  return 0;
}
