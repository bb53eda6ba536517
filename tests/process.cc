#include "tests/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace murmlix::test {
namespace {

// Our environment with the changes applied in order, so a later change wins.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  auto set = [&](std::string_view entry) {
    // The name keeps its '=', so setting "TZ=UTC" replaces "TZ=..." but leaves "TZDIR=..." alone.
    std::string_view name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(result, [&](const std::string& old) { return old.starts_with(name); });
    result.emplace_back(entry);
  };
  for (char** entry = environ; *entry != nullptr; ++entry) set(*entry);
  for (const std::string& change : changes) set(change);
  return result;
}

// The result points into the strings' own buffers, so the vector must outlive it unchanged; the
// final nullptr marks the end for execve.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Starts a program without copying this process: fork copies the whole address space under a
// lock its other threads' faults wait for, which holds many threads running programs at once to
// a few hundred runs a second. -1 when it cannot be started.
pid_t spawn(const Command& command, char** argv, char** envp, int input, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!command.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.directory.c_str());
  }
  if (command.input.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  // Nothing but the three standard streams, whatever the test runner left open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

Outcome run_command(const Command& command) {
  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = merged_environment(command.environment_changes);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    return {};
  }
  // Descriptors to pass on, close or limit need code of ours between the fork and the exec.
  const bool plain = command.inherited.empty() && command.closed.empty() && command.limits.empty();
  pid_t pid = plain ? spawn(command, argv.data(), envp.data(), in_pipe[0], out_pipe[1], err_pipe[1])
                    : fork();
  if (pid == 0) {
    // Out of the way of the numbers below, until those are free.
    constexpr int kParked = 1000;
    for (std::size_t i = 0; i < command.inherited.size(); ++i) {
      if (fcntl(command.inherited[i].ours, F_DUPFD_CLOEXEC, kParked + static_cast<int>(i)) !=
          kParked + static_cast<int>(i)) {
        _exit(124);
      }
    }
    if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(126);
    if (command.input.empty()) {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, STDIN_FILENO);
    } else {
      dup2(in_pipe[0], STDIN_FILENO);
    }
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // Nothing but the three standard streams, whatever the test runner left open: a limit on
    // descriptors then means what it says.
    close_range(3, kParked - 1, 0);
    for (std::size_t i = 0; i < command.inherited.size(); ++i) {
      if (dup2(kParked + static_cast<int>(i), command.inherited[i].theirs) < 0) _exit(124);
    }
    close_range(kParked, ~0U, 0);
    for (int descriptor : command.closed) close(descriptor);
    for (const ResourceLimit& limit : command.limits) {
      rlimit value;
      if (getrlimit(limit.resource, &value) != 0) _exit(125);
      value.rlim_cur = limit.soft;
      if (setrlimit(limit.resource, &value) != 0) _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {  // as a program that could not be run
    for (int descriptor :
         {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(descriptor);
    }
    Outcome outcome;
    outcome.exit_status = 127;
    return outcome;
  }
  if (command.on_start) command.on_start(pid);
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  signal(SIGPIPE, SIG_IGN);
  if (!command.input.empty()) {
    // Small inputs fit the pipe; a program that stops reading early must not block us.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    ssize_t ignored = write(in_pipe[1], command.input.data(), command.input.size());
    (void)ignored;
  }
  close(in_pipe[1]);

  Outcome outcome;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  long deadline = now_ms() + command.timeout_ms;
  int open_count = 2;
  while (open_count > 0) {
    long left = deadline - now_ms();
    if (left <= 0) {
      outcome.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!outcome.timed_out && WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  return outcome;
}

}  // namespace murmlix::test
