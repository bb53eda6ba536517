// The credits in a real xterm on a virtual X server, read from screenshots: what no emulator in
// the tests shows, such as a terminal that recolours only what it draws after a palette change.
// Skipped where Xvfb, xterm or ImageMagick's import are missing (scripts/install-deps.sh
// installs them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

// The font every xterm has with the core X fonts: cells of 6 x 13 pixels.
constexpr const char* kFont = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1";
constexpr int kCellHeight = 13;
constexpr int kCellWidth = 6;
constexpr int kBannerRows = 11;
constexpr int kPromptRow = 24;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A program started in the background, ended (SIGTERM, then SIGKILL) when this goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        int keep_fd = -1) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (const std::string& change : environment) {
      const std::size_t equals = change.find('=');
      if (equals == std::string::npos) {
        ::unsetenv(change.c_str());
      } else {
        ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (keep_fd >= 0) ::fcntl(keep_fd, F_SETFD, 0);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  ~Child() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGTERM);
    if (!wait(2000)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Whether it ended within timeout_ms.
  bool wait(int timeout_ms) {
    const long deadline = now_ms() + timeout_ms;
    while (!ended_) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ended_ = true;
      } else if (now_ms() >= deadline) {
        return false;
      } else {
        ::usleep(5000);
      }
    }
    return true;
  }
  bool ended() { return wait(0); }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// An X server without a screen; the display it took, or nullopt when it did not start.
std::optional<std::string> start_display(std::optional<Child>& server) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
  server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen",
                                          "0", "640x480x24", "-nolisten", "tcp"},
                 std::vector<std::string>{}, ready[1]);
  ::close(ready[1]);
  std::string number;
  pollfd watched{ready[0], POLLIN, 0};
  char byte = 0;
  while (::poll(&watched, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1 && byte != '\n') {
    number += byte;
  }
  ::close(ready[0]);
  if (number.empty()) return std::nullopt;
  return ":" + number;
}

// The brightest red in the banner's rows and in the prompt's row of a screenshot of the window:
// how far a pixel's red stands above its green and blue, so that the white of a window not yet
// drawn, or the blue of the credit line, counts as no red.
struct Shot {
  int banner = 0;
  int prompt = 0;
};

std::optional<Shot> screenshot(const std::string& display) {
  const std::string command = "import -display " + display + " -window root -crop " +
                              std::to_string(80 * kCellWidth) + "x" +
                              std::to_string(30 * kCellHeight) + "+0+0 -depth 8 ppm:- 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  int width = 0;
  int height = 0;
  int maximum = 0;
  const bool header = std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 &&
                      std::fgetc(pipe) != EOF && maximum == 255;
  std::vector<unsigned char> pixels(header ? static_cast<std::size_t>(width * height * 3) : 0);
  const bool read = header && std::fread(pixels.data(), 1, pixels.size(), pipe) == pixels.size();
  ::pclose(pipe);
  if (!read) return std::nullopt;
  Shot shot;
  for (int y = 0; y < height; ++y) {
    const int row = y / kCellHeight + 1;
    int* brightest = row <= kBannerRows ? &shot.banner : row == kPromptRow ? &shot.prompt : nullptr;
    if (brightest == nullptr) continue;
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
      *brightest = std::max(*brightest, pixel[0] - std::max(pixel[1], pixel[2]));
    }
  }
  return shot;
}

// How many times the level moved on in one direction, each time to a level not seen before:
// the distinct levels a fade was seen to pass through. Black (the screen before the banner is
// drawn, and after the end) does not count.
int distinct_steps(const std::vector<int>& levels, bool rising, int from) {
  int steps = 0;
  int last = from;
  for (const int level : levels) {
    if (level == 0) continue;
    if (rising ? level > last : level < last) {
      ++steps;
      last = level;
    }
  }
  return steps;
}

std::string listed(const std::vector<int>& levels) {
  std::string text;
  for (const int level : levels) text += std::to_string(level) + " ";
  return text;
}

class XtermE2eTest : public ScratchDirectory {};

// Labels: slow
TEST_F(XtermE2eTest, TheCreditsFadeInAndOutOnScreen) {
  for (const char* program : {"Xvfb", "xterm", "import"}) {
    if (!on_path(program)) {
      GTEST_SKIP() << program << " is missing: Xvfb, xterm and ImageMagick's import are needed "
                   << "(scripts/install-deps.sh installs them)";
    }
  }
  std::optional<Child> server;
  const std::optional<std::string> display = start_display(server);
  ASSERT_TRUE(display) << "Xvfb did not start";

  for (const bool true_colour : {false, true}) {
    SCOPED_TRACE(true_colour ? "COLORTERM=truecolor" : "COLORTERM unset");
    // Keys come from a pipe: nothing else can type into the xterm.
    const std::string keys = std::filesystem::current_path() / "keys";
    ::unlink(keys.c_str());
    ASSERT_EQ(::mkfifo(keys.c_str(), 0600), 0);
    const int typing = ::open(keys.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(typing, 0);
    // xterm takes COLORTERM out of the environment of what it runs: set inside.
    const std::string run =
        std::string(true_colour ? "export COLORTERM=truecolor; " : "unset COLORTERM; ") +
        "exec \"$0\" K < \"$1\"";
    Child xterm({"xterm",
                 "-display",
                 *display,
                 "-fn",
                 kFont,
                 "-geometry",
                 "80x30+0+0",
                 "-b",
                 "0",
                 "-bw",
                 "0",
                 "-bg",
                 "black",
                 "-fg",
                 "white",
                 "-tn",
                 "xterm-256color",
                 "-e",
                 "sh",
                 "-c",
                 run,
                 MURMLIX_PATH,
                 keys},
                {"LC_ALL=C.UTF-8"});

    std::vector<int> fade_in;
    int full = 0;
    for (const long deadline = now_ms() + 15000; full == 0 && now_ms() < deadline;) {
      const std::optional<Shot> shot = screenshot(*display);
      ASSERT_TRUE(shot) << "no screenshot";
      if (shot->prompt > 0) {
        full = shot->banner;
      } else {
        fade_in.push_back(shot->banner);
      }
    }
    ASSERT_GT(full, 0) << "no prompt; banner levels " << listed(fade_in);

    ASSERT_EQ(::write(typing, "x", 1), 1);
    std::vector<int> fade_out;
    for (const long deadline = now_ms() + 10000; !xterm.ended() && now_ms() < deadline;) {
      const std::optional<Shot> shot = screenshot(*display);
      if (shot) fade_out.push_back(shot->banner);
    }
    ::close(typing);
    EXPECT_TRUE(xterm.wait(5000)) << "the program did not end";

    std::cout << (true_colour ? "truecolor" : "palette") << ": fade-in " << listed(fade_in)
              << "| prompt " << full << " | fade-out " << listed(fade_out) << "\n";
    EXPECT_GE(distinct_steps(fade_in, true, 0), 5) << listed(fade_in);
    EXPECT_GE(distinct_steps(fade_out, false, full), 5) << listed(fade_out);
  }
}

}  // namespace
}  // namespace murmlix::test
