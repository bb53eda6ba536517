// Many nodes on one board's files at once: 16 logon nodes (brisko and murmlix R), two nodes
// listing (L) and a sysop node that types rumors (A through a pipe) and resets (N), while a
// watcher reads murmlix.ans, murmlixs.ans and MURMLIX.DAT as fast as it can. LOAD_SCALE is the
// number of runs of each logon node: 500 for the full load, kCiScale when unset.
//
// The sysop's runs never overlap one another: two writers both pass the writers' sharing mode,
// and an editor run beside a reset would store its rumor at a place counted in the old file.
//
// The watcher reads without a sharing mode, as a BBS shows murmlix.ans, so it sees the data file
// between a writer's writes too. A state right only in a circumstance (an empty data file after a
// reset was refused, a reset or a save under way) is judged at the end from the runs' times.
// A murmlix refusal prints the same handler line as any other failure: it counts as a refusal
// only for a run that overlapped a run its sharing mode excludes (for a reader: N or A).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "build_config.h"
#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/brisko_report.h"
#include "tests/load_checks.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

#ifdef MURMLIX_SANITIZED
constexpr int kCiScale = 20;
#else
constexpr int kCiScale = 100;
#endif
constexpr int kLogonNodes = 16;
constexpr int kListingNodes = 2;
constexpr int kRunTimeoutMs = 10'000;                       // a run that takes longer hangs
constexpr auto kSysopPause = std::chrono::milliseconds(5);  // the callers get turns too
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kBanner = closing_banner() + "\n";
const std::string kBriskoBanner =
    std::string("Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  ") + build::kBbsPhone + " ]=-\n";
const std::string kResetLine = "Creating murmlix.dat and adding 6 default rumors...\n";

enum class Kind { kBrisko, kR, kL, kN, kA };
const char* const kKindNames[] = {"brisko", "R", "L", "N", "A"};
bool is_reader(Kind kind) { return kind == Kind::kBrisko || kind == Kind::kR || kind == Kind::kL; }

enum class Result { kNormal, kRefused, kWrong };

struct Interval {
  std::int64_t from, to;  // nanoseconds since the load began
  bool overlaps(const Interval& other) const { return from <= other.to && other.from <= to; }
};

struct NodeRun {
  Kind kind;
  Interval when;
  Result result;
  int id = 0;            // the editor run's rumor
  std::string wrong_by;  // what was wrong with a kWrong run
};

const char* const kCircumstanceNames[] = {
    "", "as from an empty data file", "as a reset leaves it midway", "as a save leaves it midway"};

enum class Watched { kRumorOutput, kListing, kData };
const char* const kWatchedNames[] = {"murmlix.ans", "murmlixs.ans", "MURMLIX.DAT"};

// A file seen in a state that is right only in a circumstance.
struct Sighting {
  Watched file;
  Circumstance circumstance;
  Interval when;  // when it may have come to be so
};

int scale() {
  const char* text = std::getenv("LOAD_SCALE");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : kCiScale;
}

std::string read_whole(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

class LoadTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    start_ = std::chrono::steady_clock::now();
    // As a board left them: a reset, a logon and a listing.
    write_file("MURMLIX.DAT", data_file_bytes("6", default_rumors()));
    write_file("murmlix.ans", "\r\n" + default_rumors().front());
    ASSERT_EQ(run_one(Kind::kL).result, Result::kNormal);
  }

  // Runs every node to its end, the watcher throughout.
  void run_load(bool with_sysop) {
    std::atomic<bool> logons_done = false, watching = true;
    std::vector<std::vector<NodeRun>> node_runs(kLogonNodes + kListingNodes + 1);
    {
      std::vector<std::jthread> nodes;
      nodes.reserve(node_runs.size());
      for (int node = 0; node < kLogonNodes; ++node) {
        nodes.emplace_back([&, node] {
          for (int i = 0; i < scale(); ++i) {
            node_runs[node].push_back(run_one(node % 2 == 0 ? Kind::kBrisko : Kind::kR));
          }
        });
      }
      for (int node = kLogonNodes; node < kLogonNodes + kListingNodes; ++node) {
        nodes.emplace_back([&, node] {
          while (!logons_done) node_runs[node].push_back(run_one(Kind::kL));
        });
      }
      if (with_sysop) {
        nodes.emplace_back([&] {
          for (int turn = 0; !logons_done; ++turn) {
            std::this_thread::sleep_for(kSysopPause);
            node_runs.back().push_back(run_one(turn % 4 == 3 ? Kind::kN : Kind::kA));
          }
        });
      }
      std::jthread watcher([&] {
        while (watching) watch_once();
      });
      for (int node = 0; node < kLogonNodes; ++node) nodes[node].join();
      logons_done = true;
      for (std::jthread& node : nodes) {
        if (node.joinable()) node.join();
      }
      watching = false;
    }
    watch_once();  // the files as the load left them
    for (const std::vector<NodeRun>& runs : node_runs) {
      runs_.insert(runs_.end(), runs.begin(), runs.end());
    }
  }

  NodeRun run_one(Kind kind) {
    Command command;
    command.argv = {kind == Kind::kBrisko ? BRISKO_PATH : MURMLIX_PATH};
    if (kind != Kind::kBrisko) command.argv.push_back(kKindNames[static_cast<int>(kind)]);
    command.directory = fs::current_path();
    command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
    command.timeout_ms = kRunTimeoutMs;
    NodeRun run{.kind = kind, .when = {}, .result = Result::kWrong, .id = 0, .wrong_by = {}};
    if (kind == Kind::kA) {
      run.id = ++last_id_;  // known before its rumor can be seen
      command.input = typed_rumor(run.id) + "\rs";
    }
    run.when.from = now();
    const Outcome outcome = run_command(command);
    run.when.to = now();
    const std::string& out = outcome.out;
    if (outcome.exit_status != 0 || !outcome.err.empty()) {
      run.wrong_by = outcome.timed_out ? "it hung" : "exit " + std::to_string(outcome.exit_status);
    } else if (kind == Kind::kBrisko) {
      run.result = out == kBriskoBanner                         ? Result::kNormal
                   : is_brisko_report(out, "Permission denied") ? Result::kRefused
                                                                : Result::kWrong;
    } else if (kind == Kind::kA) {
      // The editor's screen comes first; a refusal after it ends the run with the handler line.
      run.result = out.ends_with("Rumor SAVED...") ? Result::kNormal
                   : out.ends_with(kHandler) && out.find("Rumor SAVED") == std::string::npos
                       ? Result::kRefused
                       : Result::kWrong;
    } else {
      run.result = out == (kind == Kind::kN ? kResetLine : kBanner) ? Result::kNormal
                   : out == kHandler                                ? Result::kRefused
                                                                    : Result::kWrong;
    }
    if (run.result == Result::kWrong && run.wrong_by.empty()) {
      run.wrong_by = "printed '" + out + "'";
    }
    return run;
  }

  // What a watched output was last seen as: a version already checked is not checked again.
  struct Version {
    ino_t inode = 0;
    timespec changed{};
    std::string bytes;
    std::int64_t open_started = 0;
  };

  void watch_once() {
    watch_output(Watched::kRumorOutput, check_rumor_output);
    watch_output(Watched::kListing, check_listing);
    const std::int64_t before = now();
    const int fd = ::open(kWatchedNames[static_cast<int>(Watched::kData)], O_RDONLY);
    if (fd < 0 && errno != ENOENT) {
      errors_.push_back(std::string("MURMLIX.DAT unreadable: ") + std::strerror(errno));
      return;
    }
    std::optional<std::string> bytes;
    if (fd >= 0) {
      bytes = read_whole(fd);
      ::close(fd);
    }
    note(Watched::kData, check_data_file(bytes, last_id_), {before, now()});
    ++reads_[static_cast<int>(Watched::kData)];
  }

  void watch_output(Watched file, Finding (*check)(const std::string&, int)) {
    const int index = static_cast<int>(file);
    const std::int64_t before = now();
    const int fd = ::open(kWatchedNames[index], O_RDONLY);
    if (fd < 0) {
      errors_.push_back(std::string(kWatchedNames[index]) + " missing: " + std::strerror(errno));
      return;
    }
    struct stat status;
    ::fstat(fd, &status);
    Version seen{status.st_ino, status.st_ctim, read_whole(fd), before};
    ::close(fd);
    ++reads_[index];
    Version& last = last_seen_[index];
    if (seen.inode == last.inode && seen.changed.tv_sec == last.changed.tv_sec &&
        seen.changed.tv_nsec == last.changed.tv_nsec && seen.bytes == last.bytes) {
      return;
    }
    // Renamed into place after the open that still found the old version.
    const Interval when{last.open_started, now()};
    const int last_id = last_id_;
    last = std::move(seen);
    ++versions_[index];
    note(file, check(last.bytes, last_id), when);
  }

  void note(Watched file, const Finding& finding, Interval when) {
    if (!finding.error.empty()) {
      errors_.push_back(std::string(kWatchedNames[static_cast<int>(file)]) + ": " + finding.error);
    }
    if (finding.circumstance != Circumstance::kNone)
      sightings_.push_back({file, finding.circumstance, when});
    appended_seen_.insert(finding.appended.begin(), finding.appended.end());
  }

  // When the data file may be empty: from the start of a reset until one has certainly stored
  // records, that reset itself or, when it was refused (perhaps after its delete), the next
  // reset or save that succeeded.
  std::vector<Interval> empty_windows() const {
    std::vector<Interval> windows;
    for (const NodeRun& reset : runs_) {
      if (reset.kind != Kind::kN) continue;
      Interval window{reset.when.from, reset.result == Result::kNormal ? reset.when.to : kForever};
      for (const NodeRun& later : runs_) {
        if ((later.kind == Kind::kN || later.kind == Kind::kA) && later.result == Result::kNormal &&
            later.when.from >= reset.when.to) {
          window.to = std::min(window.to, later.when.to);
        }
      }
      windows.push_back(window);
    }
    return windows;
  }

  bool any_run(const std::function<bool(const NodeRun&)>& which) const {
    return std::any_of(runs_.begin(), runs_.end(), which);
  }

  bool explained(const Sighting& sighting, const std::vector<Interval>& windows) const {
    auto in_a_window = [&](Interval when) {
      return std::any_of(windows.begin(), windows.end(),
                         [&](const Interval& window) { return window.overlaps(when); });
    };
    auto running = [&](Kind kind) {
      return any_run(
          [&](const NodeRun& run) { return run.kind == kind && run.when.overlaps(sighting.when); });
    };
    switch (sighting.circumstance) {
      case Circumstance::kResetRunning:
        return sighting.file == Watched::kData && running(Kind::kN);
      case Circumstance::kSaveRunning:
        return sighting.file == Watched::kData && running(Kind::kA);
      case Circumstance::kEmptyDataFile:
        if (sighting.file == Watched::kData) return in_a_window(sighting.when);
        // A run that may have written it, reading while the data file may have been empty.
        return any_run([&](const NodeRun& run) {
          const bool writes_it = sighting.file == Watched::kListing
                                     ? run.kind == Kind::kL
                                     : run.kind == Kind::kBrisko || run.kind == Kind::kR;
          return writes_it && run.result == Result::kNormal && run.when.overlaps(sighting.when) &&
                 in_a_window(run.when);
        });
      case Circumstance::kNone:
        break;
    }
    return false;
  }

  // Every wrong run, refusal without cause, unexplained sighting and lost rumor.
  std::vector<std::string> judge() const {
    std::vector<std::string> faults = errors_;
    for (const NodeRun& run : runs_) {
      const std::string name = kKindNames[static_cast<int>(run.kind)];
      if (run.result == Result::kWrong) faults.push_back(name + " run wrong: " + run.wrong_by);
      if (run.result == Result::kRefused && !any_run([&](const NodeRun& other) {
            return &other != &run && !(is_reader(run.kind) && is_reader(other.kind)) &&
                   other.when.overlaps(run.when);
          })) {
        faults.push_back(name + " refused with no run its sharing mode excludes");
      }
    }
    const std::vector<Interval> windows = empty_windows();
    for (const Sighting& sighting : sightings_) {
      if (!explained(sighting, windows)) {
        faults.push_back(std::string(kWatchedNames[static_cast<int>(sighting.file)]) + " seen " +
                         kCircumstanceNames[static_cast<int>(sighting.circumstance)] +
                         " when no run explains it");
      }
    }
    for (int id : appended_seen_) {
      if (!any_run([&](const NodeRun& run) {
            return run.kind == Kind::kA && run.id == id && run.result == Result::kNormal;
          })) {
        faults.push_back("rumor " + std::to_string(id) + " seen, but its editor run did not save");
      }
    }
    return faults;
  }

  // The rumors saved since the last reset, all in the data file at the end.
  void expect_nothing_lost() const {
    EXPECT_EQ(entries(), (std::vector<std::string>{"MURMLIX.DAT", "murmlix.ans", "murmlixs.ans"}))
        << "no temporary file left behind";
    std::optional<NodeRun> last_reset;
    std::vector<int> saved_since;
    for (const NodeRun& run : runs_) {
      if (run.kind == Kind::kN && (!last_reset || run.when.from > last_reset->when.from)) {
        last_reset = run;
      }
    }
    for (const NodeRun& run : runs_) {
      if (run.kind == Kind::kA && run.result == Result::kNormal &&
          (!last_reset || run.when.from > last_reset->when.from)) {
        saved_since.push_back(run.id);
      }
    }
    std::sort(saved_since.begin(), saved_since.end());
    const Finding final_file = check_data_file(read_file("MURMLIX.DAT"), last_id_);
    ASSERT_EQ(final_file.error, "");
    ASSERT_GE(final_file.appended.size(), saved_since.size());
    EXPECT_TRUE(std::equal(saved_since.rbegin(), saved_since.rend(), final_file.appended.rbegin()));
    if (last_reset && last_reset->result == Result::kNormal) {
      EXPECT_TRUE(final_file.whole_defaults);
      EXPECT_EQ(final_file.appended, saved_since);
    }
  }

  int count(Kind kind, std::optional<Result> result = std::nullopt) const {
    return static_cast<int>(std::count_if(runs_.begin(), runs_.end(), [&](const NodeRun& run) {
      return run.kind == kind && (!result || run.result == *result);
    }));
  }

  int refusals() const {
    return static_cast<int>(std::count_if(runs_.begin(), runs_.end(), [](const NodeRun& run) {
      return run.result == Result::kRefused;
    }));
  }

  void print_figures(const char* load) const {
    std::printf("%s, %d logon nodes x %d runs: %zu runs, %d refused (%.2f%%)\n", load, kLogonNodes,
                scale(), runs_.size(), refusals(),
                100.0 * refusals() / static_cast<double>(runs_.size()));
    for (int kind = 0; kind < 5; ++kind) {
      std::printf("  %-6s %6d runs, %5d refused\n", kKindNames[kind], count(Kind(kind)),
                  count(Kind(kind), Result::kRefused));
    }
    for (int file = 0; file < 2; ++file) {
      std::printf("  %-12s %7d reads, %6d versions checked\n", kWatchedNames[file], reads_[file],
                  versions_[file]);
    }
    std::printf("  %-12s %7d reads, each checked\n", kWatchedNames[2], reads_[2]);
    for (Circumstance circumstance :
         {Circumstance::kEmptyDataFile, Circumstance::kResetRunning, Circumstance::kSaveRunning}) {
      for (int file = 0; file < 3; ++file) {
        const auto seen =
            std::count_if(sightings_.begin(), sightings_.end(), [&](const Sighting& s) {
              return s.circumstance == circumstance && static_cast<int>(s.file) == file;
            });
        if (seen > 0) {
          std::printf("  %-12s seen %ld times %s\n", kWatchedNames[file], static_cast<long>(seen),
                      kCircumstanceNames[static_cast<int>(circumstance)]);
        }
      }
    }
  }

  std::int64_t now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
  }

  std::chrono::steady_clock::time_point start_;
  std::atomic<int> last_id_ = 0;
  std::vector<NodeRun> runs_;
  // The watcher's: read once all nodes have stopped.
  Version last_seen_[2];
  int reads_[3] = {}, versions_[2] = {};
  std::vector<std::string> errors_;
  std::vector<Sighting> sightings_;
  std::set<int> appended_seen_;
};

TEST_F(LoadTest, NodesWithASysopNodeKeepEveryFileWhole) {
  run_load(/*with_sysop=*/true);
  print_figures("mixed load");
  const std::vector<std::string> faults = judge();
  for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 20); ++i) {
    ADD_FAILURE() << faults[i];
  }
  EXPECT_EQ(faults.size(), 0u);
  EXPECT_GT(count(Kind::kN, Result::kNormal), 0) << "the load must reach a reset";
  EXPECT_GT(count(Kind::kA, Result::kNormal), 0) << "the load must reach a save";
  expect_nothing_lost();
}

TEST_F(LoadTest, ReadersAloneNeverRefuseEachOther) {
  run_load(/*with_sysop=*/false);
  print_figures("readers only");
  const std::vector<std::string> faults = judge();
  for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 20); ++i) {
    ADD_FAILURE() << faults[i];
  }
  EXPECT_EQ(faults.size(), 0u);
  EXPECT_EQ(refusals(), 0);
  EXPECT_TRUE(sightings_.empty());
  EXPECT_EQ(read_file("MURMLIX.DAT"), data_file_bytes("6", default_rumors()));
}

}  // namespace
}  // namespace murmlix::test
