// An in-memory Env for unit tests: files as byte strings, a settable clock, injected failures.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/error.h"
#include "platform/env.h"

namespace murmlix::testing {

class FakeEnv : public Env {
 public:
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override;
  void remove_shared(std::string_view name) override;
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override;
  Single seconds_since_midnight() override { return time_of_day; }

  // Files by upper-cased name, as DOS matches them.
  std::map<std::string, std::string> files;
  Single time_of_day = 0;
  // The next file operation (open, read, write, commit, remove) counted from 1 that fails.
  std::optional<int> fail_at;
  ErrorCode fail_with = ErrorCode::kDiskFull;
  int operations = 0;

  std::string* find(std::string_view name);
  void count_operation();
};

}  // namespace murmlix::testing
