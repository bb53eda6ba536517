// Finding and opening the files of the board's directory, which other users (a door's user, or
// anybody in a world-writable directory) may share: a link is followed only when it can be
// trusted, and nothing but a regular file is ever opened, so a planted FIFO cannot hang a logon
// and a planted device is never opened, also when one is swapped in between the lookup and the
// open. Except in a window open_regular's fallbacks leave: there the name is opened again, and a
// FIFO or device put there in between is opened (without blocking) before it is refused.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "process/unique_fd.h"

namespace murmlix {

struct FoundFile {
  std::string path;                   // where the name leads, links followed
  std::optional<struct stat> status;  // lstat of path; none when nothing is there yet
  // The file found, held without being opened (O_PATH), so that open_regular can open it without
  // a lookup of the name that something else may have taken meanwhile, and without sending a
  // network file system's client to its servers once more. Let go once the name serves instead.
  std::shared_ptr<UniqueFd> handle;
};

// Where a name of directory (the board's; "." the current one) leads: matched without regard to
// case, then through its
// symbolic links (chains too, each as spelled), each followed only when its owner is the user
// running the program or the owner of the directory that holds it, as the kernel rules in sticky
// directories. Path/File access error at a link owned by anybody else; Bad file name for a NUL.
FoundFile find_file(const std::string& directory, std::string_view name);

struct OpenedFile {
  UniqueFd fd;
  struct stat status;
};

// Opens what find_file found, or with O_CREAT in flags creates it when it is missing (also when
// it went meanwhile), without following a link and without blocking, and opens nothing else.
// Where a lookup may be a round trip (no device of its own: network, cluster and FUSE mounts,
// tmpfs, overlayfs) the file found is opened through its handle (/proc/self/fd/N). Elsewhere the
// name is opened again, as what it leads to now, with openat2's OPENAT2_REGULAR (Linux 7.2),
// which refuses anything but a regular file unopened. The window: where /proc or a descriptor to
// spare for the handle's open is missing, and on a local disk under an older kernel, the name is
// opened as it is. Path/File access error for anything but a regular file, found so or put there
// since. FileReplaced when the file found is gone, or another was put where none was (look again).
OpenedFile open_regular(const FoundFile& file, int flags);

// Opens the file an O_PATH handle holds through /proc/self/fd/N: that very file, whatever its
// name leads to now. -1 with errno ENOENT where /proc is missing.
UniqueFd open_through_handle(int handle, int flags);

// FileReplaced when path no longer names the file opened: renamed over or removed since.
void check_still_named(const std::string& path, const struct stat& opened);

// The permissions of every file the programs create, less the umask, as any new file.
inline constexpr mode_t kNewFileMode = 0666;

// The directory part of a path with its final "/", empty for a name of the current directory.
std::string directory_of(const std::string& path);
// The directory that holds path as the system calls take it: "." for the current one.
std::string holding_directory(const std::string& path);

// DOS's read-only attribute: no write permission bit at all. Root may write whatever the bits
// say, so the programs check it themselves.
bool read_only(const struct stat& status);

// Path/File access error when the directory that holds path is read-only: no file may be
// created, renamed or deleted in it, by root either.
void check_directory_writable(const std::string& path);

}  // namespace murmlix
