// Linked into the two programs only. The C++ runtime's default handler for an uncaught exception
// demangles the exception's type name for its message, and that demangler is 47 KiB, a quarter
// of a program's code: mapped at every logon, it made brisko 0.8 % slower. Without it the
// message, which no run of ours should ever print, names the type as the compiler spells it
// ("St9bad_alloc").
#include <cxxabi.h>

#include <cstddef>

namespace __cxxabiv1 {

// The ABI's "not a valid mangled name": every caller then shows the name as it is.
extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
  if (status != nullptr) *status = -2;
  return nullptr;
}

}  // namespace __cxxabiv1
