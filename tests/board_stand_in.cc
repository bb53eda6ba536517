// A bulletin board as far as a door sees it, for the tests that call it with a real telnet
// client: it listens on 127.0.0.1 on a free port, takes one caller, negotiates BINARY, ECHO and
// SUPPRESS-GO-AHEAD, writes a DOOR32.SYS (type 2, the socket's number) in the current
// directory, runs the door with the socket inherited and its console in door.out, and then
// writes a line of its own to the caller.
//
//   board_stand_in MURMLIX OPTION [--fill]
//
// It reports on standard output, one line each: "port N", "door T" as the door starts, "ended T
// STATUS" (T in ms of CLOCK_MONOTONIC). --fill first sends filler until the caller's client
// takes no more, so the door's send stalls. Exit 77: no loopback network. Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kAcceptMs = 10000;
constexpr int kNegotiationMs = 3000;
constexpr int kDoorMs = 30000;

long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "board_stand_in: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

struct Board {
  int socket = -1;
  int agreed = 0;  // of the five options below
};

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void on_event(telnet_t*, telnet_event_t* event, void* user) {
  auto* board = static_cast<Board*>(user);
  switch (event->type) {
    case TELNET_EV_SEND:
      for (std::size_t sent = 0; sent < event->data.size;) {
        const ssize_t n =
            ::send(board->socket, event->data.buffer + sent, event->data.size - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
      }
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_DO:
      ++board->agreed;
      break;
    default:
      break;
  }
}

int listen_on_loopback() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::fprintf(stderr, "board_stand_in: no loopback network: %s\n", std::strerror(errno));
    std::exit(77);
  }
  report("port " + std::to_string(ntohs(address.sin_port)));
  return listener;
}

void negotiate(telnet_t* telnet, Board& board) {
  telnet_negotiate(telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet, TELNET_DO, TELNET_TELOPT_BINARY);
  const long deadline = now_ms() + kNegotiationMs;
  while (board.agreed < 5 && now_ms() < deadline) {
    pollfd ready{board.socket, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(deadline - now_ms())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::recv(board.socket, buffer, sizeof buffer, 0);
    if (n <= 0) fail("caller left during negotiation");
    telnet_recv(telnet, buffer, static_cast<std::size_t>(n));
  }
}

// Sends filler until the caller's side has taken nothing for a while.
void fill(int socket) {
  const std::string filler(65536, '.');
  long quiet_since = now_ms();
  const long deadline = now_ms() + 10000;
  while (now_ms() - quiet_since < 300 && now_ms() < deadline) {
    if (::send(socket, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
      quiet_since = now_ms();
    } else {
      ::poll(nullptr, 0, 10);
    }
  }
}

void write_drop_file(int socket) {
  FILE* file = std::fopen("DOOR32.SYS", "wb");
  if (file == nullptr) fail("DOOR32.SYS");
  std::fprintf(file, "2\r\n%d\r\n38400\r\nStand-in BBS\r\n1\r\nTest Caller\r\nTester\r\n", socket);
  std::fclose(file);
}

int run_door(const char* murmlix, const char* option) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open("door.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::setenv("MURMLIX_DOOR32", "DOOR32.SYS", 1);
    // Never the machine's first serial port, whatever the drop file says.
    ::setenv("MURMLIX_COM1", "/nonexistent/com1", 1);
    ::execl(murmlix, murmlix, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  report("door " + std::to_string(now_ms()));
  int status = -1;
  const long deadline = now_ms() + kDoorMs;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (now_ms() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::poll(nullptr, 0, 2);
  }
  report("ended " + std::to_string(now_ms()) + " " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: board_stand_in MURMLIX OPTION [--fill]\n");
    return 2;
  }
  const int listener = listen_on_loopback();
  pollfd caller{listener, POLLIN, 0};
  if (::poll(&caller, 1, kAcceptMs) <= 0) fail("no caller");
  Board board;
  // Inherited by the door: no close-on-exec.
  board.socket = ::accept(listener, nullptr, nullptr);
  if (board.socket < 0) fail("accept");
  ::close(listener);
  telnet_t* telnet = telnet_init(kOptions, on_event, 0, &board);
  negotiate(telnet, board);
  if (argc > 3 && std::strcmp(argv[3], "--fill") == 0) fill(board.socket);
  write_drop_file(board.socket);
  run_door(argv[1], argv[2]);
  // The board goes on with its caller.
  const char line[] = "\r\nBack on the board.\r\n";
  telnet_send(telnet, line, sizeof line - 1);
  ::poll(nullptr, 0, 200);
  telnet_free(telnet);
  ::close(board.socket);
  return 0;
}
