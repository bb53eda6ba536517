// What a run takes from its environment, read once at the start of each program's main and
// handed to the adapters, so that no adapter reads the environment itself: the line COM1, the
// terminal's names and the locale, and the board's directory. Every variable is a row of
// settings(), with its entry in the manual pages: a new setting is a field here and its row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace murmlix {

// The variables that choose COM1, each nullopt when unset; lines/com1_line.h reads them.
struct Com1Settings {
  std::optional<std::string> door32;  // MURMLIX_DOOR32: a DOOR32.SYS file, which wins
  std::optional<std::string> com1;    // MURMLIX_COM1: the line's path or form
  std::optional<std::string> telnet;  // MURMLIX_TELNET: yes or no, for every line
  bool operator==(const Com1Settings&) const = default;
};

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
  Com1Settings com1;
  TerminalSettings terminal;
  // Where the board's files are (a path, "." the current one), and every file name is looked
  // up: the directory the board starts the program in.
  std::string board_directory = ".";
};

// One variable: where its value goes, and what the manual pages say of it (troff, without the
// .TP that starts an entry; empty where the entry of an earlier row names it too, and for the
// variables that name COM1's line, whose entries are its kinds', lines/com1_line.h).
struct Setting {
  std::string_view name;
  std::optional<std::string>& (*field)(RunSettings& settings);
  std::string_view murmlix_manual;
  std::string_view brisko_manual;  // empty: brisko's page does not name it
};

// In the manual pages' order.
std::span<const Setting> settings();

// From this process's environment.
RunSettings read_run_settings();

}  // namespace murmlix
