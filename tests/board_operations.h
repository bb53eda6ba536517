// The operations the end-to-end tests run on a board's files: every option of murmlix's table and
// brisko, each with the files it reads and may write. A test of "every operation that writes an
// output" takes its list here, so a new option reaches it by its row in the table alone.
#pragma once

#include <string>
#include <vector>

#include "murmlix/options.h"
#include "store/board_files.h"

namespace murmlix::test {

// What the editor's operation types before it saves.
inline const std::string kTypedRumor = "typed";

struct BoardOperation {
  std::string name;
  std::vector<std::string> argv;
  std::string keys;  // standard input; empty: none
  BoardFiles reads;
  BoardFiles writes;

  BoardFiles opens() const { return reads | writes; }
};

inline std::vector<BoardOperation> board_operations() {
  std::vector<BoardOperation> operations;
  for (const Option& option : options()) {
    const std::string word(option.word);
    operations.push_back({word,
                          {MURMLIX_PATH, word},
                          word == "A" ? kTypedRumor + "\rs" : "",
                          option.reads,
                          option.writes});
  }
  operations.push_back({"brisko", {BRISKO_PATH}, "", kDataFile, kRumorOutputFile});
  return operations;
}

// The operation of a word of the table, or "brisko".
inline BoardOperation board_operation(const std::string& name) {
  for (BoardOperation& operation : board_operations()) {
    if (operation.name == name) return operation;
  }
  return {name, {}, "", kNoBoardFile, kNoBoardFile};
}

inline constexpr BoardFiles kAnyBoardFile = static_cast<BoardFiles>(~0u);

// Those that may write one of the files.
inline std::vector<BoardOperation> operations_writing(BoardFiles files = kAnyBoardFile) {
  std::vector<BoardOperation> found;
  for (const BoardOperation& operation : board_operations()) {
    if (operation.writes & files) found.push_back(operation);
  }
  return found;
}

// Those that open one of the files, to read or to write.
inline std::vector<BoardOperation> operations_opening(BoardFiles files) {
  std::vector<BoardOperation> found;
  for (const BoardOperation& operation : board_operations()) {
    if (operation.opens() & files) found.push_back(operation);
  }
  return found;
}

}  // namespace murmlix::test
