// A new version of a file takes the old one's owner and permissions, so replacing a file the
// sysop set up for the board changes nothing but its content.
#pragma once

#include <sys/stat.h>

#include "files/temporary_file.h"

namespace murmlix {

// Gives the new version the old file's permissions and, as root, its owner; nothing to do (and
// no system call) in the usual case of the same owner and the umask's permissions.
void keep_ownership(const TemporaryFile& file, const struct stat& old);

}  // namespace murmlix
