// Output files other nodes read (the rumor file shown to callers) are replaced whole: the new
// version is written to a temporary file beside the target and renamed over it at commit, so a
// reader sees the old file or the new one, never a mix, and a failure leaves the old one as it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/env.h"

namespace murmlix {

// Env::replace_output for a name of directory. A symbolic link that find_file follows (chains
// too) keeps pointing at its final target, which gets the new content; a dangling link's target
// is created.
std::unique_ptr<OutputFile> replace_output_file(const std::string& directory,
                                                std::string_view name);

}  // namespace murmlix
