// The sysop saves rumors on a busy board: 8 nodes run brisko back to back while the editor runs
// 30 times with its keys from a pipe after a pause, as a sysop types. A logon holding the file at
// the editor's start refuses it at once, through the handler, before anything is typed; a save
// that got past its start is never refused afterwards: it says "Rumor SAVED..." and its rumor is
// in the data file. On a GlusterFS volume too, the logons on both mounts and the sysop on one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "murmlix/reset.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/brisko_report.h"
#include "tests/cluster_volume.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSaves = 30;
constexpr int kLogonNodes = 8;
constexpr int kRunTimeoutMs = 60'000;  // a run that takes longer hangs
const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kReset = "\x1b[0m";

std::string typed_rumor(int save) { return "save" + std::to_string(save); }

Command in(const fs::path& place, std::vector<std::string> argv) {
  Command command;
  command.argv = std::move(argv);
  command.directory = place;
  command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
  command.timeout_ms = kRunTimeoutMs;
  return command;
}

class SavesUnderLogonsTest : public ScratchDirectory {
 protected:
  // The directories the nodes reach the board's files by, one for each machine they stand for;
  // the sysop's is the first.
  virtual std::vector<fs::path> board_directories() { return {fs::current_path()}; }

  void run_saves_under_logons(const char* where) {
    const std::vector<fs::path> places = board_directories();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(places.empty());
    write_file(places[0] / "MURMLIX.DAT", data_file_bytes("6", default_rumors()));

    std::atomic<bool> saving = true;
    std::atomic<int> logons = 0, logons_refused = 0;
    std::vector<std::string> faults;
    std::vector<int> saved;
    int refused_at_start = 0, lost = 0;
    {
      std::vector<std::string> logon_faults[kLogonNodes];
      std::vector<std::jthread> nodes;
      for (int node = 0; node < kLogonNodes; ++node) {
        nodes.emplace_back([&, node] {
          const Command brisko = in(places[node % places.size()], {BRISKO_PATH});
          while (saving) {
            const Outcome outcome = run_command(brisko);
            ++logons;
            if (outcome.exit_status == 0 && outcome.out.starts_with("Brisko v1.2")) continue;
            if (outcome.exit_status == 0 && is_brisko_report(outcome.out, "Permission denied")) {
              ++logons_refused;
              continue;
            }
            logon_faults[node].push_back("brisko printed '" + outcome.out + "'");
          }
        });
      }
      for (int save = 1; save <= kSaves; ++save) {
        // The keys come after the editor has opened the file and drawn its screen, as typed.
        const Outcome outcome =
            run_command(in(places[0], {"/bin/bash", "-c",
                                       "(sleep 0.3; printf '" + typed_rumor(save) +
                                           "\\rs') | exec " MURMLIX_PATH " A"}));
        if (outcome.exit_status == 0 && outcome.out.ends_with("Rumor SAVED...")) {
          saved.push_back(save);
        } else if (outcome.exit_status == 0 && outcome.out == kHandler) {
          ++refused_at_start;
        } else {
          ++lost;
          faults.push_back("save " + std::to_string(save) + " ended '" +
                           outcome.out.substr(outcome.out.size() -
                                              std::min<std::size_t>(outcome.out.size(), 60)) +
                           "' " + outcome.err);
        }
      }
      saving = false;
      for (std::jthread& node : nodes) node.join();
      for (const auto& node_faults : logon_faults) {
        faults.insert(faults.end(), node_faults.begin(), node_faults.end());
      }
    }
    std::printf(
        "%s: %d saves, %zu saved, %d refused at the start, %d lost; %d logons, %d refused\n", where,
        kSaves, saved.size(), refused_at_start, lost, logons.load(), logons_refused.load());
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 20); ++i) {
      ADD_FAILURE() << faults[i];
    }
    EXPECT_EQ(lost, 0);
    EXPECT_GT(saved.size(), 0u) << "the load must let some saves through";
    EXPECT_GT(logons_refused.load(), 0) << "the logons must have met the editor's hold";

    const std::string data = read_file(places[0] / "MURMLIX.DAT");
    EXPECT_EQ(record_text(data, 1), " " + std::to_string(6 + saved.size()));
    for (std::size_t i = 0; i < saved.size(); ++i) {
      EXPECT_EQ(record_text(data, static_cast<int>(8 + i)), typed_rumor(saved[i]) + kReset) << i;
    }
  }
};

// Labels: slow
TEST_F(SavesUnderLogonsTest, EverySaveThatStartsIsStored) {
  run_saves_under_logons("local directory");
}

// The board's directory on a GlusterFS volume mounted twice, as on two machines.
class ClusterSavesUnderLogonsTest : public SavesUnderLogonsTest {
 protected:
  std::vector<fs::path> board_directories() override {
    skip_without_a_volume();
    if (IsSkipped()) return {};
    fs::create_directory("volume");
    volume_.emplace(fs::current_path() / "volume");
    if (volume_->mounts().empty()) ADD_FAILURE() << volume_->error();
    return volume_->mounts();
  }

  static void skip_without_a_volume() {
#ifdef MURMLIX_SANITIZED
    GTEST_SKIP() << "the programs' code is the local test's; the normal build runs it here";
#endif
    if (const std::optional<std::string> why = ClusterVolume::unavailable()) {
      GTEST_SKIP() << "no GlusterFS volume can be set up: " << *why;
    }
  }

  void TearDown() override {
    volume_.reset();
    SavesUnderLogonsTest::TearDown();
  }

  std::optional<ClusterVolume> volume_;
};

// Labels: slow root cluster
TEST_F(ClusterSavesUnderLogonsTest, EverySaveThatStartsIsStoredOnTwoMounts) {
  run_saves_under_logons("GlusterFS, two mounts");
}

}  // namespace
}  // namespace murmlix::test
