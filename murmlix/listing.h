// Option L: every rumor, numbered, into murmlixs.ans.
#pragma once

#include "murmlix/context.h"

namespace murmlix {

void write_rumor_listing(Context& run);

}  // namespace murmlix
