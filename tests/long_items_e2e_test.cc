// E against a caller who sends more than an item needs: megabytes without an end, a telnet
// subnegotiation longer than libtelnet's buffer. The test is the board and the caller on a
// socket pair; it reads the door's peak memory while E still waits for the item's end.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>

#include "testing/scratch_directory.h"
#include "tests/binaries.h"

namespace murmlix::test {
namespace {

using namespace std::string_literals;

constexpr int kHandle = 5;
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// Every byte, as long as the door keeps taking them: a door that has ended takes none.
void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd room{fd, POLLOUT, 0};
    ASSERT_EQ(::poll(&room, 1, 5000), 1) << "the door takes nothing";
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n < 0 && errno == EAGAIN) continue;
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What is left readable on fd now.
std::string unread_on(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The process's peak resident memory so far, in bytes; 0 once it has ended.
std::size_t peak_memory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * kKiB;
  }
  return 0;
}

class LongItemsE2eTest : public ScratchDirectory {
 protected:
  void TearDown() override {
    close_line();
    ScratchDirectory::TearDown();
  }

  // A new socket pair for the board's end and the caller's, the old one closed.
  void open_line() {
    close_line();
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    door_ = ends[0];
    caller_ = ends[1];
  }
  void close_line() {
    for (int fd : {door_, caller_}) {
      if (fd >= 0) ::close(fd);
    }
    door_ = caller_ = -1;
  }

  // E on the socket pair, waiting for its item.
  void start(const std::string& com1, int timeout_ms) {
    open_line();
    std::promise<pid_t> started;
    command_.argv = {MURMLIX_PATH, "E"};
    command_.directory = std::filesystem::current_path();
    command_.environment_changes = {com1};
#ifdef MURMLIX_SANITIZED
    // Memory freed stays in the sanitizer's quarantine, and would count as the door's peak.
    const char* options = std::getenv("ASAN_OPTIONS");
    command_.environment_changes.push_back("ASAN_OPTIONS="s + (options ? options : "") +
                                           ":quarantine_size_mb=0");
#endif
    command_.inherited = {{door_, kHandle}};
    command_.timeout_ms = timeout_ms;
    command_.on_start = [&](pid_t pid) { started.set_value(pid); };
    run_ = std::async(std::launch::async, [this] { return run_command(command_); });
    pid_ = started.get_future().get();
  }
  // The caller's bytes, once the door has read every one of them or has ended.
  void send_and_wait_until_read(std::string_view bytes) {
    write_bytes(caller_, bytes);
    for (int unread = 1; unread > 0 && run_.wait_for(std::chrono::milliseconds(1)) ==
                                           std::future_status::timeout;) {
      ASSERT_EQ(::ioctl(door_, SIOCINQ, &unread), 0);
    }
  }
  // Sends `size` bytes of one item with no end in them, and gives back how much the door's
  // peak memory grew over them, and the peak.
  std::pair<std::size_t, std::size_t> growth_over(std::size_t size) {
    // The line's first bytes and the library loaded before the measure starts.
    send_and_wait_until_read(std::string(4 * kKiB, 'x'));
    const std::size_t before = peak_memory(pid_);
    const std::string chunk(64 * kKiB, 'x');
    for (std::size_t sent = 0; sent < size; sent += chunk.size()) write_bytes(caller_, chunk);
    send_and_wait_until_read("");
    const std::size_t after = peak_memory(pid_);
    EXPECT_GT(after, 0u) << "E still waits for the end";
    return {after - before, after};
  }
  // The item's end and the board's next bytes: E ends at the end and leaves the rest.
  void expect_end_at(std::string_view end, std::string_view left) {
    write_bytes(caller_, std::string(end) + std::string(left));
    Outcome outcome = run_.get();
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(unread_on(door_), left);
  }

  int door_ = -1;
  int caller_ = -1;
  Command command_;
  std::future<Outcome> run_;
  pid_t pid_ = -1;
};

// Half a megabyte on each kind of socket line: the item costs nothing, and its end still ends it.
TEST_F(LongItemsE2eTest, AnItemWithoutAnEndCostsTheDoorNoMemory) {
  for (const char* com1 : {"MURMLIX_COM1=fd:5", "MURMLIX_COM1=telnet:fd:5"}) {
    SCOPED_TRACE(com1);
    start(com1, 20000);
    const std::size_t size = 512 * kKiB;
    EXPECT_LT(growth_over(size).first, size / 4);
    expect_end_at(",", "next");
  }
}

// Labels: slow
TEST_F(LongItemsE2eTest, SixtyFourMegabytesWithoutAnEndKeepTheDoorUnderSixteen) {
  start("MURMLIX_COM1=fd:5", 250000);
  const std::size_t size = 64 * kMiB;
  auto [growth, peak] = growth_over(size);
  EXPECT_LT(growth, size / 64);
#ifndef MURMLIX_SANITIZED
  EXPECT_LT(peak, 16 * kMiB);
#endif
  std::cout << "peak " << peak / kKiB << " KiB, grew " << growth / kKiB << " KiB\n";
  expect_end_at("\r", "\nnext");
}

// Past 16 KB libtelnet gives up on a subnegotiation and reads the rest as data: none of it,
// commas and CRs included, is the item's.
TEST_F(LongItemsE2eTest, ALongSubnegotiationInsideAnItemDoesNotEndIt) {
  std::string subnegotiation = "\xFF\xFA\x18";
  while (subnegotiation.size() < 20 * kKiB) subnegotiation += "a,b\rc\r\0"s;
  subnegotiation += "\xFF\xF0";
  start("MURMLIX_COM1=telnet:fd:5", 20000);
  write_bytes(caller_, "ab" + subnegotiation + "cd");
  expect_end_at("\r\0"s, "next");
}

}  // namespace
}  // namespace murmlix::test
