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

}  // namespace murmlix
