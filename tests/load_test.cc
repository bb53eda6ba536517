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
//
// ClusterLoadTest runs the same nodes on two mounts of a cluster file system (GlusterFS, CephFS),
// as on two machines, with the same checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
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
#include "tests/board_operations.h"
#include "tests/brisko_report.h"
#include "tests/cluster_volume.h"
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
constexpr int kReadsOfAReplacedFile = 8;
constexpr auto kReplacedFilePause = std::chrono::milliseconds(10);  // doubled each time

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
    "", "as from an empty data file", "as a reset leaves it midway", "as a save leaves it midway",
    "with a record's length before its bytes"};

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

// A file as a board shows it: opened by name and read to its end.
struct Read {
  int error = 0;  // errno of the open or a read that failed
  struct stat status {};
  std::string bytes;
};

Read read_named(const fs::path& path) {
  Read read;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    read.error = errno;
    return read;
  }
  ::fstat(fd, &read.status);
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    read.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (n < 0) read.error = errno;
  ::close(fd);
  return read;
}

// The pauses between a node's runs: none, or at random around a mean, as callers come.
class Callers {
 public:
  Callers(int node, std::chrono::milliseconds mean)
      : random_(static_cast<unsigned>(node) + 1), pause_(0, 2 * static_cast<int>(mean.count())) {}
  void wait() { std::this_thread::sleep_for(std::chrono::milliseconds(pause_(random_))); }

 private:
  std::minstd_rand random_;
  std::uniform_int_distribution<int> pause_;
};

class LoadTest : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    if (HasFatalFailure()) return;
    places_ = board_directories();
    if (IsSkipped()) return;
    ASSERT_FALSE(places_.empty());
    last_seen_.resize(places_.size());
    start_ = std::chrono::steady_clock::now();
    // As a board left them: a reset, a logon and a listing.
    write_file(places_[0] / "MURMLIX.DAT", data_file_bytes("6", default_rumors()));
    write_file(places_[0] / "murmlix.ans", "\r\n" + default_rumors().front());
    ASSERT_EQ(run_one(Kind::kL, 0).result, Result::kNormal);
  }

  // The directories the nodes reach the board's files by, one for each machine they stand for.
  virtual std::vector<fs::path> board_directories() { return {fs::current_path()}; }

  // Runs every node to its end, the watcher throughout.
  void run_load(bool with_sysop) {
    std::atomic<bool> logons_done = false, watching = true;
    std::vector<std::vector<NodeRun>> node_runs(kLogonNodes + kListingNodes + 1);
    {
      std::vector<std::jthread> nodes;
      nodes.reserve(node_runs.size());
      // Each logon kind and the listing on every place; the sysop's four turns (three saves
      // and a reset) on one place, the next four on the next.
      for (int node = 0; node < kLogonNodes; ++node) {
        nodes.emplace_back([&, node] {
          const Kind kind = node % 2 == 0 ? Kind::kBrisko : Kind::kR;
          Callers callers(node, mean_logon_pause_);
          for (int i = 0; i < scale() && now() < load_deadline_; ++i) {
            node_runs[node].push_back(run_one(kind, place_of(node / 2)));
            callers.wait();
          }
        });
      }
      for (int node = kLogonNodes; node < kLogonNodes + kListingNodes; ++node) {
        nodes.emplace_back([&, node] {
          Callers callers(node, mean_logon_pause_);
          while (!logons_done) {
            node_runs[node].push_back(run_one(Kind::kL, place_of(node)));
            callers.wait();
          }
        });
      }
      if (with_sysop) {
        nodes.emplace_back([&] {
          for (int turn = 0; !logons_done; ++turn) {
            std::this_thread::sleep_for(kSysopPause);
            node_runs.back().push_back(
                run_one(turn % 4 == 3 ? Kind::kN : Kind::kA, place_of(turn / 4)));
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

  std::size_t place_of(int n) const { return static_cast<std::size_t>(n) % places_.size(); }

  // A watched file's name, with its place's when there are several.
  std::string seen_as(std::size_t place, Watched file) const {
    const std::string name = kWatchedNames[static_cast<int>(file)];
    return places_.size() == 1 ? name : (places_[place].filename() / name).string();
  }

  NodeRun run_one(Kind kind, std::size_t place) {
    Command command;
    command.argv = {kind == Kind::kBrisko ? BRISKO_PATH : MURMLIX_PATH};
    if (kind != Kind::kBrisko) command.argv.push_back(kKindNames[static_cast<int>(kind)]);
    command.directory = places_[place];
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
      // A reset refused as it puts the new file in place has printed its line already.
      run.result = out == (kind == Kind::kN ? kResetLine : kBanner) ? Result::kNormal
                   : out == kHandler || (kind == Kind::kN && out == kResetLine + kHandler)
                       ? Result::kRefused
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
    for (std::size_t place = 0; place < places_.size(); ++place) watch_place(place);
  }

  void watch_place(std::size_t place) {
    watch_output(place, Watched::kRumorOutput, check_rumor_output);
    watch_output(place, Watched::kListing, check_listing);
    const std::int64_t before = now();
    const Read read = read_watched(place, Watched::kData);
    if (read.error != 0) return;
    note(place, Watched::kData, check_data_file(read.bytes, last_id_), {before, now()});
    ++reads_[static_cast<int>(Watched::kData)];
  }

  fs::path path_of(std::size_t place, Watched file) const {
    return places_[place] / kWatchedNames[static_cast<int>(file)];
  }

  // Through another machine's mount a file may be found replaced (ESTALE), or missing for a
  // moment while it is renamed over, as a board showing it would find it: read again once the
  // directory's entries are read afresh. Any other failure is a fault, and so is a file missing
  // still: each is renamed over, never deleted.
  Read read_watched(std::size_t place, Watched file) {
    auto replaced = [](int error) { return error == ESTALE || error == ENOENT; };
    Read read;
    for (int reads = 0; reads < kReadsOfAReplacedFile; ++reads) {
      read = read_named(path_of(place, file));
      if (!replaced(read.error)) break;
      ++stale_reads_;
      std::this_thread::sleep_for(kReplacedFilePause * (1 << reads));
      for (const auto& entry : fs::directory_iterator(places_[place])) (void)entry;
    }
    if (replaced(read.error) && replicated_) {
      ++given_up_;  // the nodes kept replacing it faster than this mount showed it
    } else if (read.error != 0) {
      errors_.push_back(seen_as(place, file) + " unreadable: " + std::strerror(read.error));
    }
    return read;
  }

  void watch_output(std::size_t place, Watched file, Finding (*check)(const std::string&, int)) {
    const int index = static_cast<int>(file);
    const std::int64_t before = now();
    Read read = read_watched(place, file);
    if (read.error != 0) return;
    Version seen{read.status.st_ino, read.status.st_ctim, std::move(read.bytes), before};
    ++reads_[index];
    Version& last = last_seen_[place][index];
    if (seen.inode == last.inode && seen.changed.tv_sec == last.changed.tv_sec &&
        seen.changed.tv_nsec == last.changed.tv_nsec && seen.bytes == last.bytes) {
      return;
    }
    // Renamed into place after the open that still found the old version.
    const Interval when{last.open_started, now()};
    const int last_id = last_id_;
    last = std::move(seen);
    ++versions_[index];
    note(place, file, check(last.bytes, last_id), when);
  }

  void note(std::size_t place, Watched file, const Finding& finding, Interval when) {
    when.from -= view_age_;
    if (!finding.error.empty()) errors_.push_back(seen_as(place, file) + ": " + finding.error);
    if (finding.circumstance != Circumstance::kNone)
      sightings_.push_back({file, finding.circumstance, when});
    appended_seen_.insert(finding.appended.begin(), finding.appended.end());
  }

  bool any_run(const std::function<bool(const NodeRun&)>& which) const {
    return std::any_of(runs_.begin(), runs_.end(), which);
  }

  // A reset replaces the data file whole, so nothing explains it missing, empty or holding fewer
  // rumors than its count: it starts with the six defaults, and saves only add to it.
  bool explained(const Sighting& sighting) const {
    auto running = [&](Kind kind) {
      return any_run(
          [&](const NodeRun& run) { return run.kind == kind && run.when.overlaps(sighting.when); });
    };
    switch (sighting.circumstance) {
      case Circumstance::kSaveRunning:
        return sighting.file == Watched::kData && running(Kind::kA);
      case Circumstance::kRecordBeingWritten:
        return sighting.file == Watched::kData && replicated_ && running(Kind::kA);
      case Circumstance::kResetRunning:
      case Circumstance::kEmptyDataFile:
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
    for (const Sighting& sighting : sightings_) {
      if (!explained(sighting)) {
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

  // The first faults judge() finds, each reported, and none wanted.
  void expect_no_faults() const {
    const std::vector<std::string> faults = judge();
    for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 20); ++i) {
      ADD_FAILURE() << faults[i];
    }
    EXPECT_EQ(faults.size(), 0u);
  }

  // Logons, listings and the sysop's node together: nothing wrong, and nothing lost.
  void expect_a_whole_mixed_load(const char* load) {
    run_load(/*with_sysop=*/true);
    print_figures(load);
    expect_no_faults();
    EXPECT_GT(count(Kind::kN, Result::kNormal), 0) << "the load must reach a reset";
    EXPECT_GT(count(Kind::kA, Result::kNormal), 0) << "the load must reach a save";
    expect_nothing_lost();
  }

  // The rumors saved since the last reset, all in the data file at the end, by every place.
  void expect_nothing_lost() const {
    for (const fs::path& place : places_) {
      EXPECT_EQ(entries(place),
                (std::vector<std::string>{"MURMLIX.DAT", "murmlix.ans", "murmlixs.ans"}))
          << "no temporary file left behind in " << place;
      EXPECT_EQ(read_file(place / "MURMLIX.DAT"), read_file(places_[0] / "MURMLIX.DAT"))
          << place << " sees the data file as " << places_[0] << " does";
    }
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
    const Finding final_file = check_data_file(read_file(places_[0] / "MURMLIX.DAT"), last_id_);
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
    std::printf(
        "%s, %d logon nodes x %d runs on %zu places in %.1f s: %zu runs, %d refused "
        "(%.2f%%)\n",
        load, kLogonNodes, scale(), places_.size(), static_cast<double>(now()) / 1e9, runs_.size(),
        refusals(), 100.0 * refusals() / static_cast<double>(runs_.size()));
    for (int kind = 0; kind < 5; ++kind) {
      std::printf("  %-6s %6d runs, %5d refused\n", kKindNames[kind], count(Kind(kind)),
                  count(Kind(kind), Result::kRefused));
    }
    for (int file = 0; file < 2; ++file) {
      std::printf("  %-12s %7d reads, %6d versions checked\n", kWatchedNames[file], reads_[file],
                  versions_[file]);
    }
    std::printf("  %-12s %7d reads, each checked\n", kWatchedNames[2], reads_[2]);
    if (stale_reads_ > 0) {
      std::printf("  %d reads found the file replaced or missing, read again\n", stale_reads_);
    }
    if (given_up_ > 0)
      std::printf("  %d reads found it so %d times and gave up\n", given_up_,
                  kReadsOfAReplacedFile);
    for (Circumstance circumstance :
         {Circumstance::kEmptyDataFile, Circumstance::kResetRunning, Circumstance::kSaveRunning,
          Circumstance::kRecordBeingWritten}) {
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

  std::vector<fs::path> places_;
  std::int64_t load_deadline_ = kForever;          // when the logon nodes stop early
  std::chrono::milliseconds mean_logon_pause_{0};  // between a logon node's runs, at random
  bool replicated_ = false;    // on a volume whose replicas may show a write's length first
  std::int64_t view_age_ = 0;  // how old a state a node or the watcher may be shown
  int given_up_ = 0;           // reads that found it replaced every time
  int stale_reads_ = 0;        // the watcher's reads that found a file replaced
  std::chrono::steady_clock::time_point start_;
  std::atomic<int> last_id_ = 0;
  std::vector<NodeRun> runs_;
  // The watcher's: read once all nodes have stopped.
  std::vector<std::array<Version, 2>> last_seen_;
  int reads_[3] = {}, versions_[2] = {};
  std::vector<std::string> errors_;
  std::vector<Sighting> sightings_;
  std::set<int> appended_seen_;
};

// A new option that writes a board file must join the load, or its sharing is never tried.
TEST(LoadKindsTest, EveryOperationThatWritesABoardFileIsAKindOfNode) {
  for (const BoardOperation& writer : operations_writing()) {
    EXPECT_NE(std::find(std::begin(kKindNames), std::end(kKindNames), writer.name),
              std::end(kKindNames))
        << writer.name;
  }
}

// Labels: slow
TEST_F(LoadTest, NodesWithASysopNodeKeepEveryFileWhole) { expect_a_whole_mixed_load("mixed load"); }

// Labels: slow
TEST_F(LoadTest, ReadersAloneNeverRefuseEachOther) {
  run_load(/*with_sysop=*/false);
  print_figures("readers only");
  expect_no_faults();
  EXPECT_EQ(refusals(), 0);
  EXPECT_TRUE(sightings_.empty());
  EXPECT_EQ(read_file(places_[0] / "MURMLIX.DAT"), data_file_bytes("6", default_rumors()));
}

// Logons killed at any moment leave their temporaries, which the logons around them come to by
// the dozen at once, 5 s later, to reclaim: none of them takes a live writer's file, so a caller
// is never shown an empty murmlix.ans, and only the killed runs fail.
// Labels: slow
TEST_F(LoadTest, LogonsKilledAmongManyNeverEmptyTheOutput) {
  constexpr int kLogonLoops = 63;
  constexpr std::int64_t kLoadNs = 60'000'000'000;
  const std::int64_t deadline = now() + kLoadNs;
  std::vector<std::vector<NodeRun>> loop_runs(kLogonLoops);
  std::atomic<bool> watching = true;
  int empty_reads = 0, reads = 0, killed = 0;
  {
    std::vector<std::jthread> loops;
    for (int loop = 0; loop < kLogonLoops; ++loop) {
      loops.emplace_back([&, loop] {
        while (now() < deadline) loop_runs[loop].push_back(run_one(Kind::kBrisko, 0));
      });
    }
    loops.emplace_back([&] {
      std::minstd_rand random(1);
      std::uniform_int_distribution<int> delay_us(0, 3000);
      for (; now() < deadline; ++killed) {
        Command command;
        command.argv = {BRISKO_PATH};
        command.directory = places_[0];
        command.environment_changes = {"LC_ALL=C", "TZ=UTC"};
        command.on_start = [&](pid_t pid) {
          std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
          ::kill(pid, SIGKILL);
        };
        (void)run_command(command);
      }
    });
    std::jthread watcher([&] {
      while (watching) {
        const Read read = read_named(path_of(0, Watched::kRumorOutput));
        ++reads;
        if (read.error != 0) {
          errors_.push_back(std::string("murmlix.ans unreadable: ") + std::strerror(read.error));
        } else if (read.bytes.empty()) {
          ++empty_reads;
        } else if (const Finding finding = check_rumor_output(read.bytes, 0);
                   !finding.error.empty()) {
          errors_.push_back("murmlix.ans: " + finding.error);
        }
      }
    });
    for (std::jthread& loop : loops) loop.join();
    watching = false;
  }
  for (const std::vector<NodeRun>& runs : loop_runs) {
    runs_.insert(runs_.end(), runs.begin(), runs.end());
  }
  std::printf(
      "%d logon loops and one killing its runs in %.1f s: %zu runs, %d killed, %d reads "
      "of murmlix.ans, %d empty\n",
      kLogonLoops, static_cast<double>(now()) / 1e9, runs_.size(), killed, reads, empty_reads);
  EXPECT_EQ(empty_reads, 0);
  expect_no_faults();
  EXPECT_EQ(refusals(), 0);
}

// The board's directory on a cluster file system, mounted twice as two machines would mount it:
// half of every kind of node runs on each mount, and the watcher reads the files through both.
class ClusterLoadTest : public LoadTest,
                        public ::testing::WithParamInterface<const ClusterFileSystem*> {
 protected:
  std::vector<fs::path> board_directories() override {
    skip_without_a_volume();
    if (IsSkipped()) return {};
    fs::create_directory("volume");
    volume_.emplace(fs::current_path() / "volume", *GetParam());
    if (volume_->mounts().empty()) ADD_FAILURE() << volume_->error();
    load_deadline_ = now() + kClusterLoadNs;
    mean_logon_pause_ = kCallersPace;
    replicated_ = true;
    view_age_ = kClientCacheNs;
    return volume_->mounts();
  }

  static void skip_without_a_volume() {
#ifdef MURMLIX_SANITIZED
    GTEST_SKIP() << "the programs' code is the local load's; the normal build runs it here";
#endif
    if (const std::optional<std::string> why = ClusterVolume::unavailable(*GetParam())) {
      GTEST_SKIP() << "no " << GetParam()->name << " volume can be set up: " << *why;
    }
  }

  void TearDown() override {
    volume_.reset();
    LoadTest::TearDown();
  }

  static constexpr std::int64_t kClusterLoadNs = 90'000'000'000;  // the logons' share of CI
  // Every lock call goes to the servers, so a run holds the data file several times as long as
  // on a local disk: logons back to back on 16 nodes would never leave the sysop's node a moment.
  static constexpr std::chrono::milliseconds kCallersPace{500};
  // A client may keep names and attributes for a second (GlusterFS's FUSE timeouts and metadata
  // cache at their defaults), so what a mount shows may be that old; twice that, to be sure, on
  // both file systems.
  static constexpr std::int64_t kClientCacheNs = 2'000'000'000;
  std::optional<ClusterVolume> volume_;
};

// Labels: slow root cluster
TEST_P(ClusterLoadTest, NodesOnTwoMachinesKeepEveryFileWhole) {
  expect_a_whole_mixed_load("mixed load on two mounts");
}

INSTANTIATE_TEST_SUITE_P(, ClusterLoadTest, ::testing::Values(&kGlusterFs, &kCephFs),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace murmlix::test
