/*
 * Puts file access, clocks and the serial line behind the one Env interface. File calls hand on
 * the name together with board_directory_, which is how a name comes to mean a file of the board;
 * the locking and renaming happen in the functions called.
 */
#include "files/posix_env.h"

#include <time.h>

#include <cerrno>

#include "common/error.h"
#include "files/clock.h"
#include "files/output_file.h"
#include "files/shared_file.h"
#include "files/temporary_file.h"

namespace murmlix {

std::unique_ptr<RandomFile> PosixEnv::open_shared(std::string_view name, FileMode mode) {
  return open_shared_file(board_directory_, name, mode);
}

std::unique_ptr<OutputFile> PosixEnv::replace_shared(std::string_view name) {
  return replace_shared_file(board_directory_, name);
}

std::unique_ptr<OutputFile> PosixEnv::replace_output(std::string_view name) {
  return replace_output_file(board_directory_, name);
}

void PosixEnv::remove_leftovers_of(std::string_view name) {
  sweep_leftover_temporaries(board_directory_, {name});
}

Single PosixEnv::seconds_since_midnight() { return local_seconds_since_midnight(); }

std::uint64_t PosixEnv::monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The fraction is cut off, not rounded: 2 s and 1,999,999 ns give 2001.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
}

void PosixEnv::sleep_ms(int ms) {
  // 1500 ms become 1 s and 500,000,000 ns, as nanosleep refuses a nanosecond part of a whole
  // second or more.
  timespec left{ms / 1000, ms % 1000 * 1'000'000L};
  // A signal cuts the sleep short; the rest is slept.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::unique_ptr<SerialDevice> PosixEnv::open_serial() {
  if (!open_com1_) raise(ErrorCode::kDeviceUnavailable);
  return open_com1_();
}

}  // namespace murmlix
