// What a run takes from its environment, read once at the start of each program's main and
// handed to the adapters, so that no adapter reads the environment itself: the line COM1, the
// terminal's names and the locale, and the board's directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// door32, com1 and telnet are the variables' values, nullptr when unset. A drop file wins.
Com1Choice choose_com1(const char* door32, const char* com1, const char* telnet = nullptr);

// A descriptor's number as the environment and drop files write it: decimal digits only, no
// sign, at most INT_MAX.
std::optional<int> descriptor_number(std::string_view text);

// The variables the terminal is judged by, each nullopt when unset: an empty value is set, and
// the readers tell the two apart where the environment's conventions do.
struct TerminalSettings {
  std::optional<std::string> term;       // TERM: whose terminfo entry a full screen reads
  std::optional<std::string> colorterm;  // COLORTERM: "truecolor" or "24bit" for 24-bit colour
  std::optional<std::string> lc_all;     // LC_ALL, LC_CTYPE, LANG: the charset
  std::optional<std::string> lc_ctype;
  std::optional<std::string> lang;
  bool operator==(const TerminalSettings&) const = default;
};

struct RunSettings {
  Com1Choice com1;
  TerminalSettings terminal;
  // Where the board's files are (a path, "." the current one), and every file name is looked
  // up: the directory the board starts the program in.
  std::string board_directory = ".";
};

// From this process's environment.
RunSettings read_run_settings();

}  // namespace murmlix
