// The ttys the kernel writes its messages to, from its list of consoles (/proc/consoles).
#pragma once

#include <string>

namespace murmlix {

// Whether the tty at device_path is a console that the list at list_path marks enabled. The
// device is matched by its number, from stat(2), which never opens it; by its name under /dev
// when either number is unknown. A list that is missing or unreadable knows no console.
bool is_enabled_console(const std::string& device_path, const std::string& list_path);

}  // namespace murmlix
