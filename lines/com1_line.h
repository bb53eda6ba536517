// COM1 as the run's settings choose it: a tty by its path, or the line the door inherited. The
// kinds of line are one table (com1_kinds()): how MURMLIX_COM1 or MURMLIX_DOOR32 names each, how
// that is read, what opens it, whether it speaks telnet unless MURMLIX_TELNET says, and what the
// manual page says of it. A new kind is a row there and its adapter.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/serial_device.h"
#include "process/run_settings.h"

namespace murmlix {

// Which line COM1 is, as MURMLIX_DOOR32 and MURMLIX_COM1 name it, and whether it speaks telnet,
// as MURMLIX_TELNET says.
struct Com1Choice {
  enum class Kind {
    kDefaultDevice,    // neither set: the first UART, unless it is the kernel's console
    kDevice,           // MURMLIX_COM1=PATH: a tty by its path
    kDropFile,         // MURMLIX_DOOR32=PATH: the connection a DOOR32.SYS file names
    kStandardStreams,  // MURMLIX_COM1=stdio: read descriptor 0, write descriptor 1
    kDescriptor,       // MURMLIX_COM1=fd:N or telnet:fd:N: one inherited descriptor
    kDoorPort,         // MURMLIX_COM1=tcp:HOST:PORT or telnet:tcp:HOST:PORT: the board listens
    kUnusable,         // a form without its number, host or port; MURMLIX_TELNET not yes or no
  };
  Kind kind = Kind::kDefaultDevice;
  std::string path;     // kDevice, kDropFile; kDoorPort: the host, without an IPv6's brackets
  int descriptor = -1;  // kDescriptor
  // MURMLIX_TELNET's answer for every line when it is set; otherwise the telnet: forms speak
  // it, and a drop file's type decides (nullopt: type 2 does).
  std::optional<bool> telnet = false;
  int port = 0;  // kDoorPort
  bool operator==(const Com1Choice&) const = default;
};

// Where open_com1 finds the default line and the list of the kernel's consoles.
struct Com1Places {
  std::string default_path = "/dev/ttyS0";
  std::string console_list = "/proc/consoles";
};

// One kind of line.
struct Com1Kind {
  Com1Choice::Kind kind;
  std::string_view variable;  // the setting that names it; empty: chosen when none is set
  // What the value is: the word itself (exact), or what it starts with ("fd:"); empty and not
  // exact: any value no other row takes.
  std::string_view form;
  bool exact;
  bool telnet_form;  // "telnet:" before the form makes it speak telnet
  // The choice from what follows the form (the whole value of a kind of any value); kUnusable
  // when that is malformed.
  Com1Choice (*parse)(std::string_view rest, bool telnet);
  // Opens the line; sets on_standard_output to whether it writes to standard output's stream.
  std::unique_ptr<SerialDevice> (*open)(const Com1Choice& choice, const Com1Places& places,
                                        bool& on_standard_output);
  std::string_view manual;  // its entry in the manual page's ENVIRONMENT, troff; empty: none
};

std::span<const Com1Kind> com1_kinds();

// From the settings: a drop file wins, then MURMLIX_COM1, and MURMLIX_TELNET, when set, decides
// telnet for every line.
Com1Choice choose_com1(const Com1Settings& settings);
// door32, com1 and telnet are the variables' values, nullptr when unset.
Com1Choice choose_com1(const char* door32, const char* com1, const char* telnet = nullptr);

// A descriptor's number as the environment and drop files write it: decimal digits only, no
// sign, at most INT_MAX.
std::optional<int> descriptor_number(std::string_view text);

// How long a caller may take nothing before a console on the caller's stream gives its output
// up: no longer than C1 waits for the line.
inline constexpr std::chrono::seconds kCallerStallLimit{10};

// Opens the line chosen. The default is places.default_path, unless the list of consoles at
// places.console_list has it enabled: a program run by mistake must not reprogram the kernel's
// console. Device unavailable when the line is missing or not what it should be: a drop file
// that is missing, unreadable or malformed, or says local (no caller); a descriptor that is not
// open, or is no socket where telnet or the drop file's type 2 wants one, or no terminal for
// type 1, or neither for fd:N. on_standard_output, when given, is set to whether the line
// writes to the stream standard output is (stdio, or the same socket or terminal by another
// descriptor or path): the console then shares the caller's stream.
std::unique_ptr<SerialDevice> open_com1(const Com1Choice& choice, const Com1Places& places = {},
                                        bool* on_standard_output = nullptr);

// The line the settings choose, from the usual places, for a program's Env; where it is the
// console's stream, console_stall_limit is set to kCallerStallLimit.
std::unique_ptr<SerialDevice> open_com1_line(
    const Com1Settings& settings, std::optional<std::chrono::milliseconds>& console_stall_limit);

}  // namespace murmlix
