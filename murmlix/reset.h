// Option N: the data file starts again with the six default rumors.
#pragma once

#include <string>
#include <vector>

#include "murmlix/context.h"

namespace murmlix {

std::vector<std::string> default_rumors();
void reset_with_default_rumors(Context& run);

}  // namespace murmlix
