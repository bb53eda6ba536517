// Debian's libtelnet, loaded when a telnet line is first opened (dlopen), so that the programs
// load no library but libc at start-up and carry none of its code.
#pragma once

#include <cstddef>
// Uses size_t without declaring it.
#include <libtelnet.h>

namespace murmlix {

struct TelnetLibrary {
  telnet_t* (*init)(const telnet_telopt_t*, telnet_event_handler_t, unsigned char, void*);
  void (*free)(telnet_t*);
  void (*recv)(telnet_t*, const char*, std::size_t);
  void (*send)(telnet_t*, const char*, std::size_t);
};

// Null when the library or one of its functions is missing.
const TelnetLibrary* telnet_library();

// Which of libtelnet's data events carry the caller's data. A subnegotiation longer than the
// library's buffer (16 KB) it gives up on, and passes the rest of it on as data; those bytes are
// not the caller's, up to the IAC SE or other command that ends the subnegotiation, as for a
// shorter one. Every event of a session goes through one filter, in order.
class TelnetDataFilter {
 public:
  // For a data event, whether its bytes are the caller's; false for any other event.
  bool is_callers_data(const telnet_event_t& event);

 private:
  bool in_overlong_subnegotiation_ = false;
};

}  // namespace murmlix
