// The Env of the real programs.
#pragma once

#include "common/env.h"

namespace murmlix {

Env& posix_env();

}  // namespace murmlix
