/*
 * Runs a shell script to start and stop a cluster volume and turns what the start prints into
 * mount paths. The two runs are separate processes, tied together by the work directory passed to
 * both. A failed start is recorded, not thrown, so a test has to look at mounts() before using
 * them.
 */
#include "tests/cluster_volume.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/process.h"

namespace murmlix::test {
namespace {

constexpr int kScriptTimeoutMs = 120'000;

Outcome run_script(const char* script, const char* action, const std::filesystem::path& work) {
  Command command;
  const std::filesystem::path path =
      std::filesystem::path(CLUSTER_VOLUME_SCRIPT).parent_path() / script;
  command.argv = {"/bin/bash", path.string(), action, work.string()};
  command.directory = work;
  command.timeout_ms = kScriptTimeoutMs;
  return run_command(command);
}

bool on_path(const char* program) {
  // The shell itself answers command -v, and its exit status 0 means the program was found.
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

const ClusterFileSystem kGlusterFs{
    "GlusterFS", "cluster_volume.sh", {"glusterd", "gluster", "glusterfs", "ip", "nsenter"}};
const ClusterFileSystem kCephFs{"CephFS",
                                "ceph_volume.sh",
                                {"ceph", "ceph-mon", "ceph-mgr", "ceph-osd", "ceph-mds",
                                 "ceph-fuse", "monmaptool", "ip", "nsenter"}};

std::optional<std::string> ClusterVolume::unavailable(const ClusterFileSystem& file_system) {
  if (::geteuid() != 0) return "not run as root";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  for (const char* program : file_system.programs) {
    if (!on_path(program)) return std::string(program) + " is not on PATH";
  }
  return std::nullopt;
}

// Only a reference to file_system is kept, so it must outlive this object.
ClusterVolume::ClusterVolume(std::filesystem::path work, const ClusterFileSystem& file_system)
    : file_system_(file_system), work_(std::move(work)) {
  const Outcome started = run_script(file_system_.script, "start", work_);
  if (started.exit_status != 0) {
    error_ = "the volume did not start: " + started.err;
    return;
  }
  std::istringstream lines(started.out);
  for (std::string line; std::getline(lines, line);) {
    // Each non-empty line counts as a mount: one stray line beside two paths makes three, and the
    // start is treated as failed.
    if (!line.empty()) mounts_.emplace_back(line);
  }
  if (mounts_.size() != 2) {
    error_ = "the volume's script named " + std::to_string(mounts_.size()) + " mounts";
    mounts_.clear();
  }
}

ClusterVolume::~ClusterVolume() {
  // This runs after a failed start too, since the constructor returns normally, so a partly built
  // volume is also stopped.
  const Outcome stopped = run_script(file_system_.script, "stop", work_);
  // Whatever the test found, a volume left running is a fault of its own.
  EXPECT_EQ(stopped.exit_status, 0) << "tearing the volume down failed: " << stopped.err;
}

}  // namespace murmlix::test
