// An in-memory Env for unit tests: files as byte strings, other holders, read-only files and
// directories, a settable clock, injected failures. files/env_contract_test.cc holds it to
// PosixEnv.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "testing/fake_serial_device.h"

namespace murmlix::test {

class FakeEnv : public Env {
 public:
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override;
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override;
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override;
  // The fake's outputs leave nothing behind: it notes the names only.
  void remove_leftovers_of(std::string_view name) override { swept.emplace_back(name); }
  Single seconds_since_midnight() override { return time_of_day; }
  std::uint64_t monotonic_ms() override { return clock_ms; }
  // Passes at once: the clock moves on by ms.
  void sleep_ms(int ms) override { clock_ms += static_cast<std::uint64_t>(ms); }
  // Device unavailable while com1 is unset.
  std::unique_ptr<SerialDevice> open_serial() override;

  // Files by upper-cased name, as DOS matches them.
  std::map<std::string, std::string> files;
  // What of them a crash would leave: their bytes as of their last flush to disk. A shared
  // file's replacement is on disk, in the old one's place, once committed; before that a crash
  // leaves the old file, and the new version nowhere the board's files are.
  std::map<std::string, std::string> on_disk;
  // The sharing modes each file is held in now, by upper-cased name. An open that one of them
  // excludes is refused with Permission denied, and so is a replacement while any stands.
  std::map<std::string, std::multiset<FileMode>> holds;
  // Files without a write bit: opens for writing and replacements are refused.
  std::set<std::string> read_only;
  // Entries that are directories, by upper-cased name: refused as files in every mode.
  std::set<std::string> directories;
  Single time_of_day = 0;
  std::uint64_t clock_ms = 0;
  std::optional<FakeSerialLink> com1;
  std::vector<std::string> swept;   // the names remove_leftovers_of was given
  std::vector<std::string> opened;  // the names open_shared was given, in order
  // The next file operation (open, read, write, flush, commit, remove) counted from 1 that fails.
  std::optional<int> fail_at;
  ErrorCode fail_with = ErrorCode::kDiskFull;
  int operations = 0;
  // Called with each file operation's number before it runs, for what other processes do
  // meanwhile.
  std::function<void(int operation)> before_operation;

  std::string* find(std::string_view name);
  void count_operation();
  // The refusals of a replacement of a shared file, and of an output file.
  void check_replaceable(const std::string& name);
  void check_output_replaceable(const std::string& name);
};

}  // namespace murmlix::test
