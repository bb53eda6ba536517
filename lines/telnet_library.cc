#include "lines/telnet_library.h"

#include <dlfcn.h>

#include <cstring>

namespace murmlix {
namespace {

// libtelnet 0.21 leaves a warning's error code unset: its text is what tells the overflow.
constexpr char kOverflowWarning[] = "subnegotiation buffer size limit reached";

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const TelnetLibrary* telnet_library() {
  static const TelnetLibrary* const loaded = []() -> const TelnetLibrary* {
    void* library = ::dlopen("libtelnet.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TelnetLibrary functions;
    const bool all = resolve(library, "telnet_init", functions.init) &&
                     resolve(library, "telnet_free", functions.free) &&
                     resolve(library, "telnet_recv", functions.recv) &&
                     resolve(library, "telnet_send", functions.send);
    return all ? &functions : nullptr;
  }();
  return loaded;
}

bool TelnetDataFilter::is_callers_data(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      return !in_overlong_subnegotiation_;
    case TELNET_EV_SEND:
      return false;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      if (event.error.msg != nullptr && std::strstr(event.error.msg, kOverflowWarning) != nullptr) {
        in_overlong_subnegotiation_ = true;
      }
      return false;
    default:
      // IAC and anything but a second IAC ends a subnegotiation; past the buffer libtelnet
      // reports it as a command of its own.
      in_overlong_subnegotiation_ = false;
      return false;
  }
}

}  // namespace murmlix
