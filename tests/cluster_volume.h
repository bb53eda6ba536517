// A GlusterFS volume mounted twice on this machine, as two machines would mount the board's
// directory, set up and always torn down by tests/cluster_volume.sh.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace murmlix::test {

class ClusterVolume {
 public:
  // Why no volume can be set up here, or nullopt when it can.
  static std::optional<std::string> unavailable();

  // Sets it up under work, an empty directory; mounts() is empty when that failed, and error()
  // says why.
  explicit ClusterVolume(std::filesystem::path work);
  ~ClusterVolume();  // unmounts, deletes the volume and stops its servers
  ClusterVolume(const ClusterVolume&) = delete;
  ClusterVolume& operator=(const ClusterVolume&) = delete;

  const std::vector<std::filesystem::path>& mounts() const { return mounts_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path work_;
  std::vector<std::filesystem::path> mounts_;
  std::string error_;
};

}  // namespace murmlix::test
