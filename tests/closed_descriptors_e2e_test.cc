// Cron and doors start programs with standard descriptors closed. A run without standard input,
// output or error must do exactly what it does with /dev/null there: the same files, the same
// bytes on the other streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "murmlix/options_test_support.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/board_operations.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

using Operation = BoardOperation;  // its keys go to standard input, unless that is closed

class ClosedDescriptorsE2eTest : public ScratchDirectory {
 protected:
  // One rumor, so every pick is the same one.
  static void write_board_files() {
    write_file("MURMLIX.DAT", data_file_bytes("1", {"the only rumor"}));
    write_file("murmlix.ans", "\r\nan old rumor");
    write_file("murmlixs.ans", "an old listing\r\n");
  }

  static Files files() {
    Files result;
    for (const std::string& name : entries()) result[name] = read_file(name);
    return result;
  }

  // Runs the operation in a fresh copy of the board's files, with the descriptor closed or
  // with /dev/null on it.
  static std::pair<Outcome, Files> run(const Operation& operation, int descriptor, bool closed) {
    for (const std::string& name : entries()) fs::remove_all(name);
    write_board_files();
    Command command;
    command.argv = operation.argv;
    command.directory = fs::current_path();
    command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
    if (descriptor != 0) command.input = operation.keys;
    if (closed) {
      command.closed = {descriptor};
    } else if (descriptor != 0) {
      // run_command gives standard input /dev/null when there are no keys; output and error
      // are pipes it reads, so /dev/null there is a shell's job.
      command.argv = {"/bin/sh", "-c",
                      "exec \"$0\" \"$@\" " + std::to_string(descriptor) + ">/dev/null"};
      command.argv.insert(command.argv.end(), operation.argv.begin(), operation.argv.end());
    }
    Outcome outcome = run_command(command);
    return {outcome, files()};
  }
};

TEST_F(ClosedDescriptorsE2eTest, EveryOperationBehavesAsWithDevNull) {
  std::vector<Operation> operations = board_operations();
  const Operation editor = board_operation("A");
  auto editor_typing = [&](const std::string& name, const std::string& keys) {
    Operation typing = editor;
    typing.name = name;
    typing.keys = keys;
    return typing;
  };
  operations.push_back(editor_typing("A replace", "xyz\rr1\r"));
  operations.push_back(editor_typing("A three lines",
                                     "a\x0e"
                                     "b\x0e"
                                     "c\rs"));
  operations.push_back(editor_typing("A abort", "xyz\ra"));
  operations.push_back({"usage", {MURMLIX_PATH}, "", kNoBoardFile, kNoBoardFile});
  operations.push_back({"unknown word",
                        {MURMLIX_PATH, murmlix::test::unknown_option_word()},
                        "",
                        kNoBoardFile,
                        kNoBoardFile});
  for (const Operation& operation : operations) {
    for (int descriptor : {0, 1, 2}) {
      SCOPED_TRACE(operation.name + ", descriptor " + std::to_string(descriptor) + " closed");
      const auto [closed_outcome, closed_files] = run(operation, descriptor, true);
      const auto [null_outcome, null_files] = run(operation, descriptor, false);
      EXPECT_EQ(closed_outcome.exit_status, 0);
      EXPECT_EQ(closed_outcome.out, null_outcome.out);
      EXPECT_EQ(closed_outcome.err, null_outcome.err);
      EXPECT_EQ(closed_files, null_files);
    }
  }
}

}  // namespace
}  // namespace murmlix::test
