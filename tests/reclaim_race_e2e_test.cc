// Writers of one output that come to a leftover temporary at once, strace holding each at one
// step long enough for the others to pass it: W1 at its removal of the leftover, W4 before it
// puts its file in place, W5 at its write. Whatever order their steps take, no reader finds the
// output empty or missing, a writer that reports nothing wrong has its output published (or a
// later writer's after it), and one that reports a failure never has its output published.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifdef MURMLIX_SANITIZED
constexpr int kPace = 3;  // sanitized programs start several times slower
#else
constexpr int kPace = 1;
#endif

struct Writer {
  const char* name;
  int starts_at_ms;
  std::vector<std::string> held_at;  // strace's injection: the call held, and how long
  std::optional<int> killed_at_ms = std::nullopt;
};

struct Race {
  const char* output;
  std::vector<std::string> program;
  bool own_data_file;  // each writer reads a data file of its own rumor, so its output is its own
  std::vector<Writer> writers;
};

std::vector<std::string> held(const char* call, int ms) {
  return {"-e", std::string("trace=") + call, "-e",
          std::string("inject=") + call + ":delay_enter=" + std::to_string(ms * kPace * 1000) +
              ":when=1"};
}

// The order the writers took; W4 holds before its rename, the reset's before the flush
// that comes first.
std::vector<Writer> writers(const char* before_putting_in_place, bool last_killed) {
  std::vector<Writer> them = {{"W1", 0, held("unlink", 1000)},
                              {"W3", 200, {}},
                              {"W4", 400, held(before_putting_in_place, 1500)},
                              {"W5", 1200, held("write", 2000)}};
  if (last_killed) them.back().killed_at_ms = 2600;
  return them;
}

const std::vector<Race> kRaces = {
    {"murmlix.ans", {BRISKO_PATH}, true, writers("rename", false)},
    {"murmlixs.ans", {MURMLIX_PATH, "L"}, true, writers("rename", false)},
    {"MURMLIX.DAT", {MURMLIX_PATH, "N"}, false, writers("fdatasync", true)},
};

bool strace_traces() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

// Starts command in its own process group, in directory, its output to the file out. Everything
// the child needs is made before the fork: the checker thread may hold a lock meanwhile.
pid_t start(const std::vector<std::string>& command, const fs::path& directory,
            const fs::path& out) {
  std::vector<std::string> environment = {"LC_ALL=C", "MURMLIX_COM1=/nonexistent/com1"};
#ifdef MURMLIX_SANITIZED
  // The leak checker cannot run under strace's ptrace, and fails the run at its end.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                        ":detect_leaks=0");
#endif
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, envp;
  for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int printed = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (in < 0 || printed < 0 || dup2(in, 0) < 0 || dup2(printed, 1) < 0 || dup2(printed, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(child, child);
  close(in);
  close(printed);
  return child;
}

// What a board shows, read as it shows it: nullopt while the name leads nowhere.
std::optional<std::string> shown(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

class ReclaimRaceE2eTest : public ScratchDirectory {
 protected:
  // The data file a writer reads, put in place whole.
  static void put_data_file(const std::string& bytes) {
    write_file("next.DAT", bytes);
    fs::rename("next.DAT", "board/MURMLIX.DAT");
  }

  // The output a writer makes of the board as it is now, and what it prints doing so.
  struct Made {
    std::string output, printed;
  };
  static Made made_now(const Race& race) {
    fs::remove_all("reference");
    fs::create_directory("reference");
    fs::copy("board/MURMLIX.DAT", "reference/MURMLIX.DAT");
    const pid_t writer = start(race.program, "reference", "reference.out");
    waitpid(writer, nullptr, 0);
    return {read_file("reference/" + std::string(race.output)), read_file("reference.out")};
  }
};

// Labels: slow
TEST_F(ReclaimRaceE2eTest, WritersAtOneLeftoverNeverShowAnEmptyOutputNorAFailedOnesOwn) {
  if (!strace_traces()) GTEST_SKIP() << "strace cannot trace here";
  for (const Race& race : kRaces) {
    SCOPED_TRACE(race.output);
    fs::remove_all("board");
    fs::create_directory("board");
    put_data_file(data_file_bytes("1", {"before the race"}));
    const fs::path output = fs::path("board") / race.output;
    if (!fs::exists(output)) {
      const pid_t first = start(race.program, "board", "first.out");
      waitpid(first, nullptr, 0);
    }
    // A leftover of a writer killed an hour ago.
    const fs::path leftover = fs::path("board") / ("." + std::string(race.output) + ".0");
    write_file(leftover, "");
    const timespec an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, leftover.c_str(), an_hour_ago, 0), 0);
    const std::optional<std::string> before = shown(output);
    ASSERT_TRUE(before && !before->empty());

    std::atomic<bool> watching = true;
    int empty_reads = 0, missing_reads = 0;
    std::set<std::string> seen;
    std::jthread checker([&] {
      while (watching) {
        const std::optional<std::string> bytes = shown(output);
        if (!bytes) {
          ++missing_reads;
        } else if (bytes->empty()) {
          ++empty_reads;
        } else {
          seen.insert(*bytes);
        }
        std::this_thread::sleep_for(1ms);
      }
    });

    struct Run {
      pid_t pid;
      Made expected;
      std::chrono::steady_clock::time_point ended{};
    };
    std::vector<Run> runs;
    const auto began = std::chrono::steady_clock::now();
    auto at = [&](int ms) { return began + std::chrono::milliseconds(ms * kPace); };
    for (const Writer& writer : race.writers) {
      std::this_thread::sleep_until(at(writer.starts_at_ms));
      if (race.own_data_file) {
        put_data_file(data_file_bytes("1", {std::string("the rumor of ") + writer.name}));
      }
      std::vector<std::string> command;
      if (!writer.held_at.empty()) {
        command = {"strace", "-qq", "-o", "/dev/null"};
        command.insert(command.end(), writer.held_at.begin(), writer.held_at.end());
      }
      command.insert(command.end(), race.program.begin(), race.program.end());
      runs.push_back({start(command, "board", std::string(writer.name) + ".out"), {}});
      runs.back().expected = made_now(race);
    }
    for (std::size_t i = 0; i < race.writers.size(); ++i) {
      if (!race.writers[i].killed_at_ms) continue;
      std::this_thread::sleep_until(at(*race.writers[i].killed_at_ms));
      kill(-runs[i].pid, SIGKILL);
    }
    for (std::size_t ended = 0; ended < runs.size(); ++ended) {
      const pid_t pid = wait(nullptr);
      for (Run& run : runs) {
        if (run.pid == pid) run.ended = std::chrono::steady_clock::now();
      }
    }
    std::this_thread::sleep_for(20ms);
    watching = false;
    checker.join();
    const std::optional<std::string> last = shown(output);
    ASSERT_TRUE(last);
    seen.insert(*last);

    EXPECT_EQ(empty_reads, 0);
    EXPECT_EQ(missing_reads, 0);
    auto succeeded = [&](std::size_t i) {
      return !race.writers[i].killed_at_ms &&
             read_file(std::string(race.writers[i].name) + ".out") == runs[i].expected.printed;
    };
    for (const std::string& bytes : seen) {
      bool whole = bytes == *before;
      for (const Run& run : runs) whole = whole || bytes == run.expected.output;
      EXPECT_TRUE(whole) << "no writer's whole output: '" << bytes << "'";
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const char* name = race.writers[i].name;
      const std::string printed = read_file(std::string(name) + ".out");
      if (succeeded(i)) {
        bool published = false;
        for (std::size_t j = 0; j < runs.size(); ++j) {
          published = published || ((j == i || (succeeded(j) && runs[j].ended > runs[i].ended)) &&
                                    seen.contains(runs[j].expected.output));
        }
        EXPECT_TRUE(published) << name << " said all went well, but its output never showed";
      } else if (!race.writers[i].killed_at_ms) {
        bool as_a_good_ones = false;
        for (std::size_t j = 0; j < runs.size(); ++j) {
          as_a_good_ones = as_a_good_ones ||
                           (succeeded(j) && runs[j].expected.output == runs[i].expected.output);
        }
        if (!as_a_good_ones) {
          EXPECT_FALSE(seen.contains(runs[i].expected.output))
              << name << " printed '" << printed << "', but its output was published";
        }
      }
    }
  }
}

}  // namespace
}  // namespace murmlix::test
