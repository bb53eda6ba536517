#include "platform/posix_env.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/output_file.h"
#include "platform/posix_serial_device.h"
#include "platform/shared_file.h"

namespace murmlix {
namespace {

class PosixEnv : public Env {
 public:
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override {
    return open_shared_file(name, mode);
  }
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override {
    return replace_shared_file(name);
  }
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override {
    return replace_output_file(name);
  }
  Single seconds_since_midnight() override { return local_seconds_since_midnight(); }
  std::uint64_t monotonic_ms() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
           static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
  }
  void sleep_ms(int ms) override {
    timespec left{ms / 1000, ms % 1000 * 1'000'000L};
    // A signal cuts the sleep short; the rest is slept.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  // COM1 is the tty MURMLIX_COM1 names, the first UART when it names none and the kernel does
  // not use that as its console.
  std::unique_ptr<SerialDevice> open_serial() override {
    return open_com1(std::getenv("MURMLIX_COM1"), "/dev/ttyS0", "/proc/consoles");
  }
};

}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

}  // namespace murmlix
