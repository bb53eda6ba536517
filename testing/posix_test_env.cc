#include "testing/posix_test_env.h"

#include "platform/posix_env.h"
#include "platform/run_settings.h"

namespace murmlix::test {

Env& posix_env() {
  static PosixEnv env{RunSettings{}};
  return env;
}

}  // namespace murmlix::test
