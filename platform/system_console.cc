#include "platform/system_console.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>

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

}  // namespace

bool is_enabled_console(const std::string& device_path, const std::string& list_path) {
  std::optional<dev_t> device;
  struct stat status {};
  if (::stat(device_path.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) {
    device = status.st_rdev;
  }
  std::string_view name = device_path;
  if (name.starts_with("/dev/")) name.remove_prefix(5);

  std::ifstream list(list_path);
  for (std::string line; std::getline(list, line);) {
    const std::optional<Console> console = parse_console(line);
    if (!console || !console->enabled) continue;
    if (device && console->device ? *console->device == *device : console->name == name) {
      return true;
    }
  }
  return false;
}

}  // namespace murmlix
