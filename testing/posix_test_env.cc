/*
 * Lends every caller the same PosixEnv by reference.
 */
#include "testing/posix_test_env.h"

#include "files/posix_env.h"

namespace murmlix::test {

Env& posix_env() {
  // Built on the first call and kept until exit.
  static PosixEnv env{"."};
  return env;
}

}  // namespace murmlix::test
