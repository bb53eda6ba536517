#include "lines/system_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "process/unique_fd.h"

namespace murmlix {
namespace {

// One line of the list, as "ttyS0                -W- (EC p a)    4:64": the name, what the
// console does, its flags (E when enabled) and, for a console with a tty, that tty's number.
struct Console {
  std::string name;
  bool enabled = false;
  std::optional<dev_t> device;
};

std::optional<Console> parse_console(const std::string& line) {
  const std::size_t name_end = line.find_first_of(" \t");
  const std::size_t flags_start = line.find('(', name_end);
  const std::size_t flags_end = line.find(')', flags_start);
  if (name_end == 0 || flags_end == std::string::npos) return std::nullopt;
  const std::string_view flags(line.data() + flags_start + 1, flags_end - flags_start - 1);
  Console console{line.substr(0, name_end), flags.find('E') != std::string_view::npos, {}};
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  if (std::sscanf(line.c_str() + flags_end + 1, " %u:%u", &major_number, &minor_number) == 2) {
    console.device = makedev(major_number, minor_number);
  }
  return console;
}

// The whole list; empty when it cannot be read. No iostreams: they would weigh on the start-up
// of every program that links the serial device.
std::string read_list(const std::string& path) {
  std::string text;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd.get(), buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

bool is_enabled_console(const std::string& device_path, const std::string& list_path) {
  std::optional<dev_t> device;
  struct stat status {};
  if (::stat(device_path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
    device = status.st_rdev;
  }
  std::string_view name = device_path;
  if (name.starts_with("/dev/")) name.remove_prefix(5);

  const std::string list = read_list(list_path);
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\n', start), list.size());
    const std::optional<Console> console = parse_console(list.substr(start, end - start));
    start = end + 1;
    if (!console || !console->enabled) continue;
    if (device && console->device ? *console->device == *device : console->name == name) {
      return true;
    }
  }
  return false;
}

}  // namespace murmlix
