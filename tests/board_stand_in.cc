// A bulletin board as far as a door sees it, for the tests that call it with a real telnet
// client: it listens on 127.0.0.1 on a free port, takes one caller, negotiates BINARY, ECHO and
// SUPPRESS-GO-AHEAD, runs the door on the line its row says with its console in door.out (or
// on that line, for the standard streams), and then writes a line of its own to the caller.
//
//   board_stand_in MURMLIX OPTION [--fill] [--row=ROW] [NAME=value...]
//
// The rows are the ways boards hand a caller to a door:
//   socket        DOOR32.SYS type 2 names the caller's own socket (the default)
//   plain-socket  DOOR32.SYS type 2 names a socket of plain bytes, which the board relays
//   door-port     the board listens on a port of its own, {srvPort} in the door's variables,
//                 and relays the connection the door makes to it; DOOR32.SYS says 2 and -1
//   pty           the door's standard streams are a pseudo-terminal the board relays
//   stdio-socket  the door's standard streams are the caller's own socket
// A relaying board speaks telnet to the caller itself: each FFh from the door goes out doubled.
// The rows of a drop file name it in MURMLIX_DOOR32. NAME=value goes into the door's environment
// ({srvPort} replaced by the door port's number); MURMLIX_COM1 is a path that does not exist
// unless given.
//
// It reports on standard output, one line each: "port N", "door T" as the door starts, "ended T
// STATUS" (T in ms of CLOCK_MONOTONIC), and "closed end" (or the error) as a relayed line ends.
// --fill first sends filler until the caller's client takes no more, so the door's send stalls.
// Exit 77: no loopback network. Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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
  int door = -1;   // the board's end of a relayed line
  int agreed = 0;  // of the five options below
};

// To a socket or a terminal's master (SIGPIPE is ignored).
void send_all(int fd, const char* bytes, std::size_t size) {
  for (std::size_t sent = 0; sent < size;) {
    const ssize_t n = ::write(fd, bytes + sent, size - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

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
      send_all(board->socket, event->data.buffer, event->data.size);
      break;
    case TELNET_EV_DATA:  // the caller's bytes, for a relayed door
      if (board->door >= 0) send_all(board->door, event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_DO:
      ++board->agreed;
      break;
    default:
      break;
  }
}

// A listener on 127.0.0.1 and its port; exits 77 without a loopback network.
std::pair<int, int> listen_on_loopback() {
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
  return {listener, ntohs(address.sin_port)};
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

void write_drop_file(int descriptor) {
  FILE* file = std::fopen("DOOR32.SYS", "wb");
  if (file == nullptr) fail("DOOR32.SYS");
  std::fprintf(file, "2\r\n%d\r\n38400\r\nStand-in BBS\r\n1\r\nTest Caller\r\nTester\r\n",
               descriptor);
  std::fclose(file);
}

enum class Row { kSocket, kPlainSocket, kDoorPort, kPty, kStdioSocket };

Row row_named(std::string_view name) {
  if (name == "socket") return Row::kSocket;
  if (name == "plain-socket") return Row::kPlainSocket;
  if (name == "door-port") return Row::kDoorPort;
  if (name == "pty") return Row::kPty;
  if (name == "stdio-socket") return Row::kStdioSocket;
  std::fprintf(stderr, "board_stand_in: no row %.*s\n", static_cast<int>(name.size()), name.data());
  std::exit(2);
}

// The door's process and the line it was given.
struct Door {
  pid_t pid = -1;
  int listener = -1;  // the door port, until the door connects
};

// Starts the door: on the caller's socket or on a line of the board's (board.door), as its row
// hands it over.
Door start_door(const char* murmlix, const char* option, Row row, Board& board,
                const std::vector<std::string>& environment) {
  Door door;
  int door_end = -1;  // the door's end of a relayed line
  int door_port = 0;
  switch (row) {
    case Row::kSocket:
      write_drop_file(board.socket);
      break;
    case Row::kStdioSocket:
      break;
    case Row::kPlainSocket: {
      int ends[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) fail("socketpair");
      board.door = ends[0];
      ::fcntl(board.door, F_SETFD, FD_CLOEXEC);
      door_end = ends[1];
      write_drop_file(door_end);
      break;
    }
    case Row::kDoorPort:
      std::tie(door.listener, door_port) = listen_on_loopback();
      write_drop_file(-1);
      break;
    case Row::kPty: {
      int slave = -1;
      termios raw{};
      ::cfmakeraw(&raw);
      if (::openpty(&board.door, &slave, nullptr, &raw, nullptr) != 0) fail("openpty");
      ::fcntl(board.door, F_SETFD, FD_CLOEXEC);
      door_end = slave;
      break;
    }
  }
  door.pid = ::fork();
  if (door.pid == 0) {
    if (row == Row::kStdioSocket || row == Row::kPty) {
      const int line = row == Row::kPty ? door_end : board.socket;
      ::dup2(line, STDIN_FILENO);
      ::dup2(line, STDOUT_FILENO);
    } else {
      const int out = ::open("door.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
    }
    if (row == Row::kSocket || row == Row::kPlainSocket)
      ::setenv("MURMLIX_DOOR32", "DOOR32.SYS", 1);
    // Never the machine's first serial port, whatever else the board says.
    ::setenv("MURMLIX_COM1", "/nonexistent/com1", 1);
    for (std::string variable : environment) {
      if (const std::size_t at = variable.find("{srvPort}"); at != std::string::npos) {
        variable.replace(at, 9, std::to_string(door_port));
      }
      ::putenv(::strdup(variable.c_str()));
    }
    ::execl(murmlix, murmlix, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  report("door " + std::to_string(now_ms()));
  if (door_end >= 0) ::close(door_end);
  return door;
}

// Carries what is readable now between the caller and a relayed door, the door's bytes in
// telnet; false once the door's side has closed, which it reports.
bool relay(telnet_t* telnet, Board& board, int timeout_ms) {
  pollfd ready[] = {{board.door, POLLIN, 0}, {board.socket, POLLIN, 0}};
  if (::poll(ready, 2, timeout_ms) <= 0) return true;
  char buffer[4096];
  if (ready[0].revents != 0) {
    const ssize_t n = ::read(board.door, buffer, sizeof buffer);
    if (n <= 0) {
      report(n == 0 ? "closed end" : std::string("closed ") + std::strerror(errno));
      ::close(board.door);
      board.door = -1;
      return false;
    }
    telnet_send(telnet, buffer, static_cast<std::size_t>(n));
  }
  if (ready[1].revents != 0) {
    const ssize_t n = ::recv(board.socket, buffer, sizeof buffer, 0);
    if (n > 0) telnet_recv(telnet, buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Relays until the door ends (killed past kDoorMs), then what it left on the line.
int run_door(telnet_t* telnet, Board& board, Door& door) {
  int status = -1;
  const long deadline = now_ms() + kDoorMs;
  while (::waitpid(door.pid, &status, WNOHANG) == 0) {
    if (now_ms() > deadline) {
      ::kill(door.pid, SIGKILL);
      ::waitpid(door.pid, &status, 0);
      break;
    }
    if (door.listener >= 0) {
      pollfd connecting{door.listener, POLLIN, 0};
      if (::poll(&connecting, 1, 2) > 0) {
        board.door = ::accept4(door.listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(door.listener);
        door.listener = -1;
      }
    } else if (board.door < 0 || !relay(telnet, board, 2)) {
      ::poll(nullptr, 0, 2);
    }
  }
  report("ended " + std::to_string(now_ms()) + " " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  for (const long tail = now_ms() + 2000; board.door >= 0 && now_ms() < tail;) {
    if (!relay(telnet, board, 100)) break;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: board_stand_in MURMLIX OPTION [--fill] [--row=ROW] [NAME=value...]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  bool filled = false;
  Row row = Row::kSocket;
  std::vector<std::string> environment;
  for (int i = 3; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fill") {
      filled = true;
    } else if (argument.starts_with("--row=")) {
      row = row_named(argument.substr(6));
    } else {
      environment.emplace_back(argument);
    }
  }
  const auto [listener, port] = listen_on_loopback();
  report("port " + std::to_string(port));
  pollfd caller{listener, POLLIN, 0};
  if (::poll(&caller, 1, kAcceptMs) <= 0) fail("no caller");
  Board board;
  // Inherited by the door: no close-on-exec.
  board.socket = ::accept(listener, nullptr, nullptr);
  if (board.socket < 0) fail("accept");
  ::close(listener);
  telnet_t* telnet = telnet_init(kOptions, on_event, 0, &board);
  negotiate(telnet, board);
  if (filled) fill(board.socket);
  Door door = start_door(argv[1], argv[2], row, board, environment);
  run_door(telnet, board, door);
  // The board goes on with its caller.
  const char line[] = "\r\nBack on the board.\r\n";
  telnet_send(telnet, line, sizeof line - 1);
  ::poll(nullptr, 0, 200);
  telnet_free(telnet);
  ::close(board.socket);
  return 0;
}
