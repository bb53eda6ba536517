#include "lines/telnet_library.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace murmlix {
namespace {

// libtelnet 0.21 leaves a warning's error code unset: its text is what tells the overflow.
constexpr char kOverflowWarning[] = "subnegotiation buffer size limit reached";

TelnetLibrary loaded_functions;

// One state tracker of libtelnet's and the handler the door gave, with what the filter between
// them keeps: whether libtelnet gave up on a subnegotiation that has not ended yet.
struct Session {
  telnet_t* tracker;
  telnet_event_handler_t handler;
  void* user;
  bool in_overlong_subnegotiation = false;
};

telnet_t* handle_of(Session* session) { return reinterpret_cast<telnet_t*>(session); }
Session* session_of(telnet_t* handle) { return reinterpret_cast<Session*>(handle); }

void filter_event(telnet_t*, telnet_event_t* event, void* user) {
  Session* session = static_cast<Session*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (session->in_overlong_subnegotiation) return;
      break;
    case TELNET_EV_SEND:
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      if (event->error.msg != nullptr &&
          std::strstr(event->error.msg, kOverflowWarning) != nullptr) {
        session->in_overlong_subnegotiation = true;
      }
      break;
    default:
      // IAC and anything but a second IAC ends a subnegotiation; past the buffer libtelnet
      // reports it as a command of its own.
      session->in_overlong_subnegotiation = false;
      break;
  }
  session->handler(handle_of(session), event, session->user);
}

telnet_t* filtered_init(const telnet_telopt_t* options, telnet_event_handler_t handler,
                        unsigned char flags, void* user) {
  auto session = std::make_unique<Session>(Session{nullptr, handler, user});
  session->tracker = loaded_functions.init(options, &filter_event, flags, session.get());
  if (session->tracker == nullptr) return nullptr;
  return handle_of(session.release());
}

void filtered_free(telnet_t* handle) {
  std::unique_ptr<Session> session(session_of(handle));
  loaded_functions.free(session->tracker);
}

void filtered_recv(telnet_t* handle, const char* bytes, std::size_t size) {
  loaded_functions.recv(session_of(handle)->tracker, bytes, size);
}

void filtered_send(telnet_t* handle, const char* bytes, std::size_t size) {
  loaded_functions.send(session_of(handle)->tracker, bytes, size);
}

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
    const bool all = resolve(library, "telnet_init", loaded_functions.init) &&
                     resolve(library, "telnet_free", loaded_functions.free) &&
                     resolve(library, "telnet_recv", loaded_functions.recv) &&
                     resolve(library, "telnet_send", loaded_functions.send);
    if (!all) return nullptr;
    static const TelnetLibrary filtered{&filtered_init, &filtered_free, &filtered_recv,
                                        &filtered_send};
    return &filtered;
  }();
  return loaded;
}

}  // namespace murmlix
