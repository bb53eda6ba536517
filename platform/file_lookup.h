// Finding and opening the files of the board's directory, which other users (a door's user, or
// anybody in a world-writable directory) may share: a link is followed only when it can be
// trusted, and nothing but a regular file is ever opened, so a planted FIFO cannot hang a logon
// and a planted device is never opened.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace murmlix {

struct FoundFile {
  std::string path;                   // where the name leads, links followed
  std::optional<struct stat> status;  // lstat of path; none when nothing is there yet
  // The file found, held without being opened (O_PATH) until open_regular opens it, so that a
  // network file system's client is not sent to its servers for the name once more.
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
// it went meanwhile), without following a link and without blocking. Path/File access error for
// anything but a regular file: a device find_file saw is refused before any open, a FIFO or
// device put there since after a non-blocking one. FileReplaced when the file found is gone.
OpenedFile open_regular(const FoundFile& file, int flags);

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
