// A cluster file system mounted twice on this machine, as two machines would mount the board's
// directory, set up and always torn down by its script (tests/cluster_volume.sh for GlusterFS,
// tests/ceph_volume.sh for CephFS).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace murmlix::test {

// What sets one kind of volume up (a script beside tests/cluster_volume.sh), and the programs
// it needs.
struct ClusterFileSystem {
  const char* name;
  const char* script;
  std::vector<const char*> programs;
};

extern const ClusterFileSystem kGlusterFs;
extern const ClusterFileSystem kCephFs;

class ClusterVolume {
 public:
  // Why no such volume can be set up here, or nullopt when it can.
  static std::optional<std::string> unavailable(const ClusterFileSystem& file_system = kGlusterFs);

  // Sets it up under work, an empty directory; mounts() is empty when that failed, and error()
  // says why.
  explicit ClusterVolume(std::filesystem::path work,
                         const ClusterFileSystem& file_system = kGlusterFs);
  ~ClusterVolume();  // unmounts, deletes the volume and stops its servers
  ClusterVolume(const ClusterVolume&) = delete;
  ClusterVolume& operator=(const ClusterVolume&) = delete;

  const std::vector<std::filesystem::path>& mounts() const { return mounts_; }
  const std::string& error() const { return error_; }

 private:
  const ClusterFileSystem& file_system_;
  std::filesystem::path work_;
  std::vector<std::filesystem::path> mounts_;
  std::string error_;
};

}  // namespace murmlix::test
