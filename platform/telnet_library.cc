/*
 * Loads libtelnet on the first call of telnet_library() and looks up the four functions that
 * callers reach through the returned table. The result is kept in a static, null included, so a
 * load that failed is not tried again.
 */
#include "platform/telnet_library.h"

#include <dlfcn.h>

namespace murmlix {
namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  // Function is deduced from the field passed in, so the cast follows its declared type.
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

}  // namespace murmlix
