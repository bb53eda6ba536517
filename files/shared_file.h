// Files shared by several nodes, opened under DOS sharing modes kept as marker-byte locks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/env.h"

namespace murmlix {

// Env::open_shared for a name of directory.
std::unique_ptr<RandomFile> open_shared_file(const std::string& directory, std::string_view name,
                                             FileMode mode);

// Env::replace_shared for a name of directory. The new version is written to a temporary
// beside the file a trusted link leads to, so the link stays and its target gets the content.
std::unique_ptr<OutputFile> replace_shared_file(const std::string& directory,
                                                std::string_view name);

}  // namespace murmlix
