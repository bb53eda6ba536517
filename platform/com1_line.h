// COM1 as the run's settings choose it: a tty by its path, or the line the door inherited.
#pragma once

#include <memory>
#include <string>

#include "common/serial_device.h"
#include "platform/run_settings.h"

namespace murmlix {

// Opens the line chosen. The default is default_path, unless the list of consoles at
// console_list has it enabled: a program run by mistake must not reprogram the kernel's
// console. Device unavailable when the line is missing or not what it should be: a drop file
// that is missing, unreadable or malformed, or says local (no caller); a descriptor that is not
// open, or is no socket where telnet or the drop file's type 2 wants one, or no terminal for
// type 1, or neither for fd:N. on_standard_output, when given, is set to whether the line
// writes to the stream standard output is (stdio, or the same socket or terminal by another
// descriptor or path): the console then shares the caller's stream.
std::unique_ptr<SerialDevice> open_com1(const Com1Choice& choice, const std::string& default_path,
                                        const std::string& console_list,
                                        bool* on_standard_output = nullptr);

}  // namespace murmlix
