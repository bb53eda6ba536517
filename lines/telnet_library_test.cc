// libtelnet as the door drives it: what of its events the filter takes for the caller's data.
#include "lines/telnet_library.h"

#include <gtest/gtest.h>

#include <string>

namespace murmlix {
namespace {

using namespace std::string_literals;

constexpr telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};
constexpr std::size_t kLibraryBuffer = 16384;

struct Seen {
  telnet_t* handle = nullptr;
  TelnetDataFilter filter;
  std::string data;
};

// The data the handler gets for what the caller sent, fed one byte at a time as the socket
// line does, or all at once.
std::string data_of(const std::string& sent, bool byte_by_byte) {
  const TelnetLibrary* telnet = telnet_library();
  if (telnet == nullptr) {
    ADD_FAILURE() << "libtelnet not loaded";
    return {};
  }
  Seen seen;
  auto on_event = [](telnet_t* handle, telnet_event_t* event, void* user) {
    auto* seen = static_cast<Seen*>(user);
    EXPECT_EQ(handle, seen->handle);
    if (seen->filter.is_callers_data(*event)) {
      seen->data.append(event->data.buffer, event->data.size);
    }
  };
  seen.handle = telnet->init(kNoOptions, on_event, TELNET_FLAG_PROXY, &seen);
  EXPECT_NE(seen.handle, nullptr);
  if (byte_by_byte) {
    for (char c : sent) telnet->recv(seen.handle, &c, 1);
  } else {
    telnet->recv(seen.handle, sent.data(), sent.size());
  }
  telnet->free(seen.handle);
  return seen.data;
}

// Bytes as a failure shows them: a long run only by its start and length.
std::string shown(const std::string& bytes) {
  if (bytes.size() <= 32) return ::testing::PrintToString(bytes);
  return ::testing::PrintToString(bytes.substr(0, 32)) + "... (" + std::to_string(bytes.size()) +
         " bytes)";
}

// IAC SB TERMINAL-TYPE and `size` bytes of commas, CRs and NULs, not ended.
std::string subnegotiation(std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += ",\r\0x"s;
  bytes.resize(size);
  return "\xFF\xFA\x18" + bytes;
}

TEST(TelnetLibraryTest, NoSubnegotiationReachesTheDataWhateverItsLength) {
  const std::string kEnd = "\xFF\xF0";
  const struct {
    const char* what;
    std::string sent;
    std::string data;
  } cases[] = {
      {"short", "a" + subnegotiation(100) + kEnd + "b", "ab"},
      {"the library's buffer full", "a" + subnegotiation(kLibraryBuffer) + kEnd + "b", "ab"},
      {"one byte past it", "a" + subnegotiation(kLibraryBuffer + 1) + kEnd + "b", "ab"},
      {"20 KB", "a" + subnegotiation(20 * 1024) + kEnd + "b", "ab"},
      {"1 MB", "a" + subnegotiation(1024 * 1024) + kEnd + "b", "ab"},
      {"an escaped FFh past the buffer", "a" + subnegotiation(20000) + "\xFF\xFF,\r" + kEnd + "b",
       "ab"},
      {"two long ones", "a" + subnegotiation(20000) + kEnd + "b" + subnegotiation(30000) + kEnd,
       "ab"},
      // IAC and any command but IAC ends one, short or long, and is read as that command.
      {"a short one ended by NOP", "a" + subnegotiation(100) + "\xFF\xF1" + "b", "ab"},
      {"a long one ended by NOP", "a" + subnegotiation(20000) + "\xFF\xF1" + "b", "ab"},
      {"a long one ended by WILL ECHO", "a" + subnegotiation(20000) + "\xFF\xFB\x01" + "b", "ab"},
      {"an escaped FFh outside", "\xFF\xFF,\r", "\xFF,\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(data_of(c.sent, true)), shown(c.data));
    EXPECT_EQ(shown(data_of(c.sent, false)), shown(c.data)) << "all at once";
  }
}

TEST(TelnetLibraryTest, WhatTheDoorSendsStillComesBackEncoded) {
  const TelnetLibrary* telnet = telnet_library();
  ASSERT_NE(telnet, nullptr);
  std::string sent;
  auto on_event = [](telnet_t*, telnet_event_t* event, void* user) {
    if (event->type == TELNET_EV_SEND) {
      static_cast<std::string*>(user)->append(event->data.buffer, event->data.size);
    }
  };
  telnet_t* handle = telnet->init(kNoOptions, on_event, TELNET_FLAG_PROXY, &sent);
  ASSERT_NE(handle, nullptr);
  telnet->send(handle, "a\xFF", 2);
  telnet->free(handle);
  EXPECT_EQ(sent, "a\xFF\xFF");
}

}  // namespace
}  // namespace murmlix
