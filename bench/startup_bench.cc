// Start-up benchmark driver: runs whole programs alternately in one directory and reports each
// one's wall time and peak memory, and its time relative to the first program, the reference.
//
//   startup_bench RUNS DIRECTORY LABEL[@DIRECTORY]=PROGRAM[ ARG...]...
//
// A command whose label names a directory of its own runs there instead, as paths relative to the
// first DIRECTORY say.
// Rounds run every command once, each round starting one command further on, so drift in the
// machine's speed and what a run leaves to the next reach all of them alike; a command's time is
// divided by the reference's time of the same round.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace murmlix {
namespace {

// Untimed rounds first, so every program and the data file are in the page cache.
constexpr int kWarmUpRounds = 3;

struct Command {
  std::string label;
  std::string directory;           // its own; empty: the common one
  std::vector<std::string> words;  // program and arguments
  std::vector<double> micros;      // wall time of each timed run
  std::vector<double> rss_kib;     // peak resident set of each timed run
};

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "startup_bench: %s\n", message.c_str());
  std::exit(1);
}

// "LABEL=PROGRAM ARG..." with blank-separated words.
Command parse_command(const std::string& text) {
  std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) die("command without a label: " + text);
  Command command{text.substr(0, equals), {}, {}, {}, {}};
  if (std::size_t at = command.label.find('@'); at != std::string::npos) {
    command.directory = command.label.substr(at + 1);
    command.label.resize(at);
  }
  std::size_t at = equals + 1;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) command.words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (command.words.empty()) die("command without a program: " + text);
  return command;
}

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }

// One whole run: spawn, exec, run, exit and reaping, as a caller's logon pays for it.
void run_once(Command& command, const posix_spawn_file_actions_t& actions, bool timed) {
  std::vector<char*> argv;
  for (std::string& word : command.words) argv.push_back(word.data());
  argv.push_back(nullptr);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  if (error != 0) die(command.label + ": cannot start: " + std::strerror(error));
  int status;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) die(std::string("wait4: ") + std::strerror(errno));
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    die(command.label + ": did not exit with status 0 (wait status " + std::to_string(status) +
        ")");
  }
  if (!timed) return;
  command.micros.push_back((seconds(end) - seconds(start)) * 1e6);
  command.rss_kib.push_back(static_cast<double>(usage.ru_maxrss));
}

// The q-quantile, interpolated between the two nearest ranks.
double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  double position = q * static_cast<double>(values.size() - 1);
  std::size_t below = static_cast<std::size_t>(std::floor(position));
  std::size_t above = std::min(below + 1, values.size() - 1);
  double fraction = position - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * fraction;
}

double median(const std::vector<double>& values) { return quantile(values, 0.5); }

// Each round's time of the command divided by the reference's time in the same round.
std::vector<double> paired_ratios(const Command& command, const Command& reference) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < command.micros.size(); ++i) {
    ratios.push_back(command.micros[i] / reference.micros[i]);
  }
  return ratios;
}

// This process's peak resident set from /proc (VmHWM), 0 when it cannot be read.
long own_peak_rss_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  long kib = 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

void report(const std::vector<Command>& commands, int runs, long driver_rss_kib) {
  const Command& reference = commands.front();
  std::printf("%d timed runs of each command, alternating, after %d warm-up rounds\n", runs,
              kWarmUpRounds);
  std::printf("%-18s %10s %10s %12s %8s %16s\n", "command", "median_us", "p90_us", "peak_rss_KiB",
              "ratio", "ratio_of_medians");
  for (const Command& command : commands) {
    std::printf("%-18s %10.1f %10.1f %12.0f", command.label.c_str(), median(command.micros),
                quantile(command.micros, 0.9), median(command.rss_kib));
    if (&command == &reference) {
      std::printf(" %8s %16s\n", "-", "-");
    } else {
      std::printf(" %8.3f %16.3f\n", median(paired_ratios(command, reference)),
                  median(command.micros) / median(reference.micros));
    }
  }
  std::printf("ratio: median over rounds of (command time / %s time of the same round)\n",
              reference.label.c_str());
  std::printf("peak_rss_KiB: median ru_maxrss from wait4\n");
  // The kernel counts the spawning process's resident pages into a child's peak up to its exec,
  // so a figure the driver's own reaches says nothing about the program.
  for (const Command& command : commands) {
    if (median(command.rss_kib) <= static_cast<double>(driver_rss_kib)) {
      std::printf(
          "warning: %s's peak RSS is not above this driver's own (%ld KiB): it is not the "
          "program's\n",
          command.label.c_str(), driver_rss_kib);
    }
  }
}

int run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: startup_bench RUNS DIRECTORY LABEL[@DIRECTORY]=PROGRAM[ ARG...]...\n");
    return 2;
  }
  char* end;
  long runs = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || runs < 1 || runs > 1'000'000) die(std::string("bad run count: ") + argv[1]);
  if (chdir(argv[2]) != 0) die(std::string(argv[2]) + ": " + std::strerror(errno));
  std::vector<Command> commands;
  for (int i = 3; i < argc; ++i) commands.push_back(parse_command(argv[i]));
  for (Command& command : commands) {
    command.micros.reserve(runs);
    command.rss_kib.reserve(runs);
  }

  // The programs' output would only measure the terminal; errors still show.
  std::vector<posix_spawn_file_actions_t> actions(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    posix_spawn_file_actions_init(&actions[i]);
    posix_spawn_file_actions_addopen(&actions[i], STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions[i], STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!commands[i].directory.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions[i], commands[i].directory.c_str());
    }
  }

  // A run pays for what the run before it left behind (a file system still writing back the
  // output it replaced costs a rename more): each round starts one command further on, so every
  // command follows every other equally often.
  for (int round = 0; round < kWarmUpRounds + runs; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round)) % commands.size();
      run_once(commands[i], actions[i], round >= kWarmUpRounds);
    }
  }
  for (posix_spawn_file_actions_t& action : actions) posix_spawn_file_actions_destroy(&action);
  report(commands, static_cast<int>(runs), own_peak_rss_kib());
  return 0;
}

}  // namespace
}  // namespace murmlix

int main(int argc, char** argv) { return murmlix::run(argc, argv); }
