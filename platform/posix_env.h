// The Env of the real programs.
#pragma once

#include "platform/env.h"

namespace murmlix {

Env& posix_env();

}  // namespace murmlix
