// Debian's libtelnet, loaded when a telnet line is first opened (dlopen), so that the programs
// load no library but libc at start-up and carry none of its code.
#pragma once

#include <cstddef>
// Uses size_t without declaring it.
#include <libtelnet.h>

namespace murmlix {

// libtelnet's calls, but that a subnegotiation longer than its buffer (16 KB) reaches the event
// handler as a shorter one does: none of its bytes as data. libtelnet gives up on one at its
// buffer's end and reads the rest as data; here that rest is dropped, up to the IAC SE or other
// command that ends it, as libtelnet ends a shorter one. The handle init gives is for these calls
// alone, and the one the handler gets.
struct TelnetLibrary {
  telnet_t* (*init)(const telnet_telopt_t*, telnet_event_handler_t, unsigned char, void*);
  void (*free)(telnet_t*);
  void (*recv)(telnet_t*, const char*, std::size_t);
  void (*send)(telnet_t*, const char*, std::size_t);
};

// Null when the library or one of its functions is missing.
const TelnetLibrary* telnet_library();

}  // namespace murmlix
