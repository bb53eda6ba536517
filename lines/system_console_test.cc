// The kernel's list of consoles comes from a file of the test's own, and a pseudo-terminal stands
// in for the default COM1: the real console is never looked at.
#include "lines/system_console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "lines/com1_line.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

// is_enabled_console opens this relative name from the working directory, so write_file has to put
// the list there.
constexpr char kList[] = "consoles";

// Each test gets a fresh pseudo-terminal, and its lists are built from that terminal's own path
// and number.
class SystemConsoleTest : public test::ScratchDirectory {
 protected:
  void SetUp() override {
    test::ScratchDirectory::SetUp();
    char name[128];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    tty_path_ = name;
    struct stat status {};
    ASSERT_EQ(::stat(name, &status), 0);
    // st_rdev is the device the node stands for, and the field is_enabled_console compares; st_dev
    // would give the file system holding the node.
    tty_number_ =
        std::to_string(major(status.st_rdev)) + ":" + std::to_string(minor(status.st_rdev));
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
    // Last, because SetUp ran the base class's part first.
    test::ScratchDirectory::TearDown();
  }

  // The tty's settings as bytes, so that any field changed shows.
  std::string tty_modes() const {
    // Zeroed first, so a field tcgetattr left unset could not make two snapshots differ.
    termios modes{};
    EXPECT_EQ(::tcgetattr(slave_, &modes), 0);
    return {reinterpret_cast<const char*>(&modes), sizeof modes};
  }

  // gtest runs TearDown even when openpty fails in SetUp; close(-1) then only returns EBADF.
  int master_ = -1;
  int slave_ = -1;
  std::string tty_path_;
  std::string tty_number_;  // major:minor, as the list writes it
};

TEST_F(SystemConsoleTest, AConsoleCountsWhenEnabledAndMatchedByNumberOrElseByName) {
  // "/dev/pts/3" becomes "pts/3", the form in which is_enabled_console compares names.
  const std::string tty_name = tty_path_.substr(std::string_view("/dev/").size());
  // The rows that must match by number say ttyX, which is not the terminal's name. Where the name
  // fits but the number is 4:64, both numbers are known, so the name is not consulted. The garbled
  // lines are dropped by parse_console: the first has no flags, the second no "(" after its first
  // blank, the third a blank where the name should start.
  const struct {
    const char* what;
    std::string list;
    bool console;
  } cases[] = {
      {"enabled", "ttyX                 -W- (EC p a)  " + tty_number_ + "\n", true},
      {"after another", "ttyS0 -W- (EC p a)    4:64\nttyX -W- (E  p  ) " + tty_number_, true},
      {"not enabled", "ttyX                 -W- ( C p a)  " + tty_number_ + "\n", false},
      {"another device", "ttyS0                -W- (EC p a)    4:64\n", false},
      {"no number, same name", tty_name + " -W- (EC p a)\n", true},
      {"no number, another name", "netcon0              -W- (E     )\n", false},
      {"the number decides over the name", tty_name + " -W- (EC p a)    4:64\n", false},
      {"empty", "", false},
      {"garbled", "\n(EC p a) " + tty_number_ + "\n ttyX (E) " + tty_number_ + "\n", false},
  };
  for (const auto& c : cases) {
    // The list is read anew on each call, so one name serves all cases.
    write_file(kList, c.list);
    EXPECT_EQ(is_enabled_console(tty_path_, kList), c.console) << c.what;
  }
}

TEST_F(SystemConsoleTest, WithoutAListNoConsoleIsKnown) {
  EXPECT_FALSE(is_enabled_console(tty_path_, "no-such-list"));
  // A directory opens read-only, but read(2) on it fails, which leaves the list empty.
  EXPECT_FALSE(is_enabled_console(tty_path_, ".")) << "a list that cannot be read";
}

// Whether anything opened the tty meanwhile, from the opens inotify saw.
class OpenWatch {
 public:
  // Non-blocking, so that opened() returns false when no event is waiting instead of hanging.
  explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
  }
  ~OpenWatch() { ::close(fd_); }
  bool opened() const {
    alignas(inotify_event) char events[4096];
    // Reading consumes the events, so a second call would report only later opens.
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

TEST_F(SystemConsoleTest, TheDefaultComOneIsRefusedUnopenedWhenItIsAnEnabledConsole) {
  const std::string enabled = "ttyX                 -W- (EC p a)  " + tty_number_ + "\n";
  const struct {
    const char* what;
    bool named;
    std::optional<std::string> list;
    bool opens;
  } cases[] = {
      {"an enabled console", false, enabled, false},
      {"not listed", false, "ttyS0                -W- (EC p a)    4:64\n", true},
      {"listed but not enabled", false, "ttyX -W- ( C p a) " + tty_number_ + "\n", true},
      {"no list", false, std::nullopt, true},
      {"named, though an enabled console", true, enabled, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the "no list" case would find the list of the case before it.
    std::filesystem::remove(kList);
    if (c.list) write_file(kList, *c.list);
    const std::string modes_before = tty_modes();
    // Starts after SetUp's own open of the terminal; tty_modes uses the descriptor already held,
    // so it adds no event.
    OpenWatch watch(tty_path_);
    std::unique_ptr<SerialDevice> device;
    const std::optional<ErrorCode> raised = test::raised_code([&] {
      device = open_com1(choose_com1(nullptr, c.named ? tty_path_.c_str() : nullptr),
                         {tty_path_, kList});
    });
    EXPECT_EQ(raised, c.opens ? std::nullopt : std::optional(ErrorCode::kDeviceUnavailable));
    EXPECT_EQ(device != nullptr, c.opens);
    EXPECT_EQ(watch.opened(), c.opens);
    // Closes the device first, so the settings compared are those left behind after use.
    device.reset();
    EXPECT_EQ(tty_modes(), modes_before);
  }
}

}  // namespace
}  // namespace murmlix
