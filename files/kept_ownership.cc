/*
 * Carries owner and mode from the old file's status to the temporary through its descriptor,
 * comparing first with the status at creation.
 */
#include "files/kept_ownership.h"

#include <unistd.h>

#include <cerrno>

#include "files/errno_error.h"
#include "files/system_calls.h"

namespace murmlix {

void keep_ownership(const TemporaryFile& file, const struct stat& old) {
  const struct stat& made = file.created();
  if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::geteuid() == 0) {
    (void)system_calls.fchown(file.fd(), old.st_uid,
                              old.st_gid);  // best effort: the content matters more
  }
  // Follows fchown, which can clear set-ID bits; unlike there, a failure here is raised.
  if ((old.st_mode & 07777) != (made.st_mode & 07777) &&
      system_calls.fchmod(file.fd(), old.st_mode & 07777) != 0) {
    raise_errno(errno);
  }
}

}  // namespace murmlix
