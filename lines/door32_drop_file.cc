#include "lines/door32_drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "lines/com1_line.h"
#include "process/unique_fd.h"

namespace murmlix {
namespace {

// Far more than two lines of numbers take; a file that has not ended them by then is no
// DOOR32.SYS.
constexpr std::size_t kMostRead = 4096;

std::string_view trimmed(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return line.substr(start, line.find_last_not_of(" \t\r") - start + 1);
}

// Line `index` (from 0) of text, without its line end; empty past the last.
std::string_view line_at(std::string_view text, int index) {
  for (; index > 0; --index) {
    const std::size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::optional<DoorConnection> parse_door32(std::string_view text) {
  const std::optional<int> type = descriptor_number(trimmed(line_at(text, 0)));
  const std::optional<int> descriptor = descriptor_number(trimmed(line_at(text, 1)));
  if (!type || !descriptor || *type > 2) return std::nullopt;
  return DoorConnection{static_cast<DoorConnection::Type>(*type), *descriptor};
}

std::optional<DoorConnection> read_door32(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  while (std::count(text.begin(), text.end(), '\n') < 2 && text.size() < kMostRead) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return parse_door32(text);
}

}  // namespace murmlix
