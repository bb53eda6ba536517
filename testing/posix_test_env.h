// The real Env for tests of its files: the board in the current directory (a test's scratch
// directory), with the settings of an environment that names nothing.
#pragma once

#include "common/env.h"

namespace murmlix::test {

Env& posix_env();

}  // namespace murmlix::test
