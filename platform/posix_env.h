// The Env of the real programs.
#pragma once

#include <string>
#include <utility>

#include "common/env.h"
#include "platform/run_settings.h"
#include "platform/write_all.h"

namespace murmlix {

// Its files are those of board_directory (a path, "." the current one), found there; COM1 is
// the line the settings choose (see platform/com1_line.h). When that line is the
// console's stream (console: the sink on standard output, if any), the console's writes give up
// once the caller has taken nothing for as long as C1 waits for the line: a caller who stops
// reading holds the node no longer through the console than through the line.
class PosixEnv : public Env {
 public:
  PosixEnv(RunSettings settings, std::string board_directory, DescriptorSink* console = nullptr)
      : settings_(std::move(settings)),
        board_directory_(std::move(board_directory)),
        console_(console) {}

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
  std::string board_directory_;
  DescriptorSink* console_;
};

// A PosixEnv of the current directory with the settings of an environment that names nothing,
// for tests of its files.
Env& posix_env();

}  // namespace murmlix
