// The Env of the real programs.
#pragma once

#include <utility>

#include "common/env.h"
#include "platform/run_settings.h"

namespace murmlix {

// COM1 is the line the settings choose (see platform/com1_line.h).
class PosixEnv : public Env {
 public:
  explicit PosixEnv(RunSettings settings) : settings_(std::move(settings)) {}

  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override;
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override;
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override;
  void remove_leftovers_of(std::string_view name) override;
  Single seconds_since_midnight() override;
  std::uint64_t monotonic_ms() override;
  void sleep_ms(int ms) override;
  std::unique_ptr<SerialDevice> open_serial() override;

 private:
  RunSettings settings_;
};

// A PosixEnv with the settings of an environment that names nothing, for tests of its files.
Env& posix_env();

}  // namespace murmlix
