// The Env of the real programs.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "common/env.h"
#include "platform/run_settings.h"

namespace murmlix {

// Its files are those of the settings' board directory, found there; COM1 is the line the
// settings choose (see platform/com1_line.h). When that line is the console's stream, the Env
// says so to on_console_stream, with how long C1 waits for the line: the console's writes are
// to give up once the caller has taken nothing for that long, so that a caller who stops reading
// holds the node no longer through the console than through the line.
class PosixEnv : public Env {
 public:
  using ConsoleStreamNotice = std::function<void(std::chrono::milliseconds stall_limit)>;

  explicit PosixEnv(RunSettings settings, ConsoleStreamNotice on_console_stream = {})
      : settings_(std::move(settings)), on_console_stream_(std::move(on_console_stream)) {}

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
  ConsoleStreamNotice on_console_stream_;
};

}  // namespace murmlix
