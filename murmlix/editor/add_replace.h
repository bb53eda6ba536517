// Option A: the sysop composes a rumor of up to three lines with colours, then appends it to
// the data file, puts it in place of an existing rumor, or drops it. Every path ends the run.
#pragma once

#include "murmlix/context.h"

namespace murmlix {

void add_or_replace_rumor(Context& run);

}  // namespace murmlix
