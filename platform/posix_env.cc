#include "platform/posix_env.h"

#include "platform/clock.h"
#include "platform/output_file.h"
#include "platform/shared_file.h"

namespace murmlix {
namespace {

class PosixEnv : public Env {
 public:
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override {
    return open_shared_file(name, mode);
  }
  void remove_shared(std::string_view name) override { remove_shared_file(name); }
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override {
    return replace_output_file(name);
  }
  Single seconds_since_midnight() override { return local_seconds_since_midnight(); }
};

}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

}  // namespace murmlix
