// The files of a board's rumors directory, as DOS spells them; every lookup ignores case.
#pragma once

#include <string_view>

namespace murmlix {

inline constexpr std::string_view kDataFileName = "MURMLIX.DAT";
inline constexpr std::string_view kRumorOutputName = "murmlix.ans";
inline constexpr std::string_view kListingName = "murmlixs.ans";

// A set of the board's files, as the option table names what each option reads and writes.
enum BoardFiles : unsigned {
  kNoBoardFile = 0,
  kDataFile = 1u << 0,
  kRumorOutputFile = 1u << 1,
  kListingFile = 1u << 2,
};
constexpr BoardFiles operator|(BoardFiles a, BoardFiles b) {
  return static_cast<BoardFiles>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct BoardFile {
  BoardFiles file;
  std::string_view name;
  // Every write of it is a new version under a hidden name, renamed over it (the outputs); the
  // data file's records are written in place, and only a reset renames a new one over it.
  bool replaced;
};
inline constexpr BoardFile kBoardFiles[] = {
    {kDataFile, kDataFileName, false},
    {kRumorOutputFile, kRumorOutputName, true},
    {kListingFile, kListingName, true},
};

}  // namespace murmlix
