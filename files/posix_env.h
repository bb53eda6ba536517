// The Env of the real programs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/env.h"

namespace murmlix {

// Its files are those of board_directory (a path, "." the current one), found there; COM1 is
// what open_com1 opens (main's choice of line, lines/com1_line.h), Device unavailable without
// it.
class PosixEnv : public Env {
 public:
  using Com1Opener = std::function<std::unique_ptr<SerialDevice>()>;
  explicit PosixEnv(std::string board_directory, Com1Opener open_com1 = {})
      : board_directory_(std::move(board_directory)), open_com1_(std::move(open_com1)) {}

  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override;
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override;
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override;
  void remove_leftovers_of(std::string_view name) override;
  Single seconds_since_midnight() override;
  std::uint64_t monotonic_ms() override;
  void sleep_ms(int ms) override;
  std::unique_ptr<SerialDevice> open_serial() override;

 private:
  std::string board_directory_;
  Com1Opener open_com1_;
};

}  // namespace murmlix
