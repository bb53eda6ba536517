/*
 * Checks how the COM1 settings become one choice of line, and which opened lines bound the
 * console's writes. The table tests hand strings straight to choose_com1; the environment test
 * puts read_run_settings in front of it, so it changes variables of the whole process and removes
 * them at its end. The stall test really opens lines, in a forked child because it replaces
 * standard output.
 */
#include "lines/com1_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "process/run_settings.h"

namespace murmlix {
namespace {

using Kind = Com1Choice::Kind;

TEST(RunSettingsTest, TheLineIsChosenFromTheDropFileOrTheNameOfComOne) {
  const auto port = [](const char* host, int number, bool telnet = false) {
    return Com1Choice{.kind = Kind::kDoorPort, .path = host, .telnet = telnet, .port = number};
  };
  // Null is an unset variable and differs from an empty one: without a drop file, a null com1
  // gives the default device, an empty one a device with an empty path.
  const struct {
    const char* door32;
    const char* com1;
    // The {} that ends the drop-file rows is an empty telnet answer, not false: these settings
    // leave it open.
    Com1Choice chosen;
  } cases[] = {
      {nullptr, nullptr, {Kind::kDefaultDevice, ""}},
      {nullptr, "/dev/pts/7", {Kind::kDevice, "/dev/pts/7"}},
      {nullptr, "", {Kind::kDevice, ""}},
      {"/bbs/node1/DOOR32.SYS", "/dev/pts/7", {Kind::kDropFile, "/bbs/node1/DOOR32.SYS", -1, {}}},
      {"", "stdio", {Kind::kDropFile, "", -1, {}}},
      {nullptr, "stdio", {Kind::kStandardStreams, ""}},
      {nullptr, "STDIO", {Kind::kDevice, "STDIO"}},
      {nullptr, "fd:0", {Kind::kDescriptor, "", 0, false}},
      {nullptr, "fd:12", {Kind::kDescriptor, "", 12, false}},
      {nullptr, "telnet:fd:5", {Kind::kDescriptor, "", 5, true}},
      {nullptr, "fd:", {Kind::kUnusable, ""}},
      {nullptr, "fd:-1", {Kind::kUnusable, ""}},
      {nullptr, "fd: 3", {Kind::kUnusable, ""}},
      {nullptr, "fd:3x", {Kind::kUnusable, ""}},
      {nullptr, "fd:99999999999", {Kind::kUnusable, ""}},
      {nullptr, "telnet:fd:", {Kind::kUnusable, ""}},
      {nullptr, "telnet:/dev/pts/1", {Kind::kDevice, "telnet:/dev/pts/1"}},
      {nullptr, "tcp:127.0.0.1:2323", port("127.0.0.1", 2323)},
      {nullptr, "tcp:localhost:1", port("localhost", 1)},
      {nullptr, "tcp:[::1]:65535", port("::1", 65535)},
      {nullptr, "tcp:[fe80::1%lo]:23", port("fe80::1%lo", 23)},
      {nullptr, "telnet:tcp:127.0.0.1:23", port("127.0.0.1", 23, true)},
      {"DOOR32.SYS", "tcp:127.0.0.1:2323", {Kind::kDropFile, "DOOR32.SYS", -1, {}}},
      {nullptr, "tcp:127.0.0.1", {Kind::kUnusable, ""}},
      {nullptr, "tcp:127.0.0.1:", {Kind::kUnusable, ""}},
      {nullptr, "tcp::2323", {Kind::kUnusable, ""}},
      {nullptr, "tcp:127.0.0.1:0", {Kind::kUnusable, ""}},
      {nullptr, "tcp:127.0.0.1:65536", {Kind::kUnusable, ""}},
      {nullptr, "tcp:127.0.0.1:23x", {Kind::kUnusable, ""}},
      {nullptr, "tcp:127.0.0.1:+23", {Kind::kUnusable, ""}},
      {nullptr, "tcp:::1:2323", {Kind::kUnusable, ""}},
      {nullptr, "tcp:[::1]2323", {Kind::kUnusable, ""}},
      {nullptr, "tcp:[::1:2323", {Kind::kUnusable, ""}},
      {nullptr, "tcp:[]:2323", {Kind::kUnusable, ""}},
      {nullptr, "telnet:tcp:", {Kind::kUnusable, ""}},
      {nullptr, "TCP:127.0.0.1:23", {Kind::kDevice, "TCP:127.0.0.1:23"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.door32 ? c.door32 : "(unset)") << " " << (c.com1 ? c.com1 : "(unset)"));
    // The whole choice is compared: tcp:[::1]:65535 must give path ::1 without brackets and port
    // 65535, while 65536 is past the highest port and unusable.
    EXPECT_EQ(choose_com1(c.door32, c.com1), c.chosen);
  }
}

// Set, the answer holds for every line whatever its form says; anything but yes or no makes
// the line unusable, as a misspelt form does.
TEST(RunSettingsTest, TheTelnetSettingDecidesForEveryLineWhenSet) {
  // The setting wins both ways: telnet:fd:5 with "no" gives false, fd:0 with "yes" gives true.
  // Words must match exactly, so "YES" and "no " with its blank are refused.
  const struct {
    const char* door32;
    const char* com1;
    const char* telnet;
    Kind kind;
    // Empty only for a drop file with the setting unset; an unusable line is expected to say
    // false.
    std::optional<bool> speaks;
  } cases[] = {
      {"DOOR32.SYS", nullptr, nullptr, Kind::kDropFile, std::nullopt},
      {"DOOR32.SYS", nullptr, "no", Kind::kDropFile, false},
      {"DOOR32.SYS", nullptr, "yes", Kind::kDropFile, true},
      {nullptr, "stdio", nullptr, Kind::kStandardStreams, false},
      {nullptr, "stdio", "yes", Kind::kStandardStreams, true},
      {nullptr, "fd:0", "yes", Kind::kDescriptor, true},
      {nullptr, "telnet:fd:5", "no", Kind::kDescriptor, false},
      {nullptr, "tcp:127.0.0.1:2323", nullptr, Kind::kDoorPort, false},
      {nullptr, "tcp:127.0.0.1:2323", "yes", Kind::kDoorPort, true},
      {nullptr, "telnet:tcp:127.0.0.1:2323", "no", Kind::kDoorPort, false},
      {nullptr, "/dev/pts/7", "no", Kind::kDevice, false},
      {nullptr, "/dev/pts/7", "yes", Kind::kDevice, true},
      {nullptr, nullptr, "yes", Kind::kDefaultDevice, true},
      {nullptr, "stdio", "", Kind::kUnusable, false},
      {nullptr, "stdio", "YES", Kind::kUnusable, false},
      {nullptr, "stdio", "1", Kind::kUnusable, false},
      {"DOOR32.SYS", nullptr, "no ", Kind::kUnusable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.door32 ? c.door32 : "(unset)") << " " << (c.com1 ? c.com1 : "(unset)") << " "
                 << (c.telnet ? c.telnet : "(unset)"));
    const Com1Choice chosen = choose_com1(c.door32, c.com1, c.telnet);
    EXPECT_EQ(chosen.kind, c.kind);
    EXPECT_EQ(chosen.telnet, c.speaks);
  }
}

// The steps build on each other, as a variable stays set until removed. MURMLIX_DOOR32 is cleared
// first because an inherited value would win over fd:4.
TEST(RunSettingsTest, TheSettingsComeFromTheEnvironment) {
  ::setenv("MURMLIX_COM1", "fd:4", 1);
  ::unsetenv("MURMLIX_DOOR32");
  EXPECT_EQ(choose_com1(read_run_settings().com1), (Com1Choice{Kind::kDescriptor, "", 4, false}));
  ::setenv("MURMLIX_DOOR32", "DOOR32.SYS", 1);
  // MURMLIX_COM1 still says fd:4, so this also shows the drop file taking precedence.
  EXPECT_EQ(choose_com1(read_run_settings().com1),
            (Com1Choice{Kind::kDropFile, "DOOR32.SYS", -1, {}}));
  ::setenv("MURMLIX_TELNET", "no", 1);
  EXPECT_EQ(choose_com1(read_run_settings().com1),
            (Com1Choice{Kind::kDropFile, "DOOR32.SYS", -1, false}));
  ::unsetenv("MURMLIX_DOOR32");
  ::unsetenv("MURMLIX_COM1");
  ::unsetenv("MURMLIX_TELNET");
}

// The manual page's ENVIRONMENT is made from the rows: a kind without its entry, or one naming
// another variable or form, would leave a line boards can choose undocumented.
TEST(Com1KindsTest, EveryKindASettingNamesHasAManualEntryShowingItsVariableAndForm) {
  for (const Com1Kind& kind : com1_kinds()) {
    if (kind.variable.empty()) continue;
    SCOPED_TRACE(std::string(kind.variable) + "=" + std::string(kind.form));
    // The equals sign is asked for only when the kind has a form; an empty form also passes the
    // next check, being found at position 0.
    EXPECT_NE(kind.manual.find(std::string(kind.variable) + (kind.form.empty() ? "" : "=")),
              std::string_view::npos);
    EXPECT_NE(kind.manual.find(kind.form), std::string_view::npos);
    if (kind.telnet_form) {
      EXPECT_NE(kind.manual.find("telnet:"), std::string_view::npos);
    }
  }
}

// How long the console's writes may stall, when they are bounded, for a COM1 opened as com1
// names it.
std::optional<std::chrono::milliseconds> stall_limit_told(const char* com1) {
  Com1Settings settings;
  settings.com1 = com1;
  // Starts empty, so an empty return means opening the line set no bound.
  std::optional<std::chrono::milliseconds> told;
  open_com1_line(settings, told);
  return told;
}

// Only a COM1 that writes to standard output's stream is the console's: its writes are bounded
// by how long C1 waits for the line. In a child, whose standard output is a socket.
TEST(Com1LineTest, OnlyALineOnTheConsolesStreamBoundsTheConsole) {
  // The child leaves through _exit on every path, so it neither runs the remaining tests nor
  // flushes output buffered before the fork a second time.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int console[2], other[2];
    // After dup2, descriptor 1 and console[0] are two numbers for one socket. Exit code 10 keeps a
    // failed setup apart from the cases, 1 to 3.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, console) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, other) != 0 ||
        ::dup2(console[0], STDOUT_FILENO) != STDOUT_FILENO) {
      ::_exit(10);
    }
    const std::string elsewhere = "fd:" + std::to_string(other[0]);
    const std::string console_by_another_number = "fd:" + std::to_string(console[0]);
    if (stall_limit_told("fd:1") != std::chrono::seconds(10)) ::_exit(1);
    // Comparing descriptor numbers with 1 would miss this case; the line has to be recognised by
    // the stream behind it.
    if (stall_limit_told(console_by_another_number.c_str()) != std::chrono::seconds(10)) ::_exit(2);
    // Also a socket, but not the console's, so being a socket must not be enough.
    if (stall_limit_told(elsewhere.c_str()).has_value()) ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code below means something only if the child exited by itself rather than by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the case that failed";
}

}  // namespace
}  // namespace murmlix
