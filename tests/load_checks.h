// The files other nodes read, as a watcher finds them while nodes run: what makes each one right.
// Some states are right only while a certain run goes on, or after one; a check names that
// circumstance, and the load test decides it from the times of the runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace murmlix::test {

// The rumor the load's editor run number id types; the data file stores it with a colour reset.
std::string typed_rumor(int id);
std::string stored_rumor(int id);

enum class Circumstance {
  kNone,
  // The data file is empty, or an output was written from an empty data file: what a reset that
  // deleted the file before making it anew would leave to a reader that created it empty.
  kEmptyDataFile,
  // The data file is missing, or holds fewer records than its count: a reset caught rebuilding
  // the file in place.
  kResetRunning,
  // One record past the count: the editor stored its rumor and has yet to raise the count.
  kSaveRunning,
  // Zeros after the last text to the end of the file: a replicated volume showing a record's
  // new length before its bytes, while a save writes it.
  kRecordBeingWritten,
};

struct Finding {
  std::string error;  // what is wrong; empty when the file is right (in its circumstance)
  Circumstance circumstance = Circumstance::kNone;
  std::vector<int> appended;    // the editor runs whose rumors it holds, in file order
  bool whole_defaults = false;  // it holds the six default rumors, in order
};

// last_id: the highest editor run started so far.
Finding check_rumor_output(const std::string& bytes, int last_id);
Finding check_listing(const std::string& bytes, int last_id);
// nullopt: the file is missing.
Finding check_data_file(const std::optional<std::string>& bytes, int last_id);

}  // namespace murmlix::test
