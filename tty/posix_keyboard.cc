#include "tty/posix_keyboard.h"

#include <poll.h>

#include <cerrno>

#include "files/errno_error.h"

namespace murmlix {

std::string PosixKeyboard::poll() {
  if (!decoder_.has_key() && !ended_) {
    read_input(0, -1);
    settle_escape();
  }
  return next_key_or_end();
}

std::string PosixKeyboard::wait_or_wake(int wake_fd) {
  while (!decoder_.has_key() && !ended_) {
    int timeout_ms = settle_escape();
    if (decoder_.has_key()) break;
    if (read_input(timeout_ms, wake_fd)) return {};
  }
  return next_key_or_end();
}

bool PosixKeyboard::read_input(int timeout_ms, int wake_fd) {
  // poll(2) passes over an entry with a negative descriptor.
  pollfd watched[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int ready = ::poll(watched, 2, timeout_ms);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
  if (ready < 0) raise_errno(errno);
  if (watched[1].revents != 0) return true;  // keys ready as well are read at the next wait

  // Whatever is there, typed-ahead keys included; a hang-up reads as an end or EIO.
  char bytes[1024];
  ssize_t count = ::read(fd_, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.feed({bytes, static_cast<std::size_t>(count)});
    if (decoder_.awaits_pause()) escape_arrived_ = Clock::now();
  } else if (count == 0 || errno == EIO) {
    ended_ = true;
    decoder_.on_pause();  // nothing can follow a last lone ESC
  } else if (errno != EINTR && errno != EAGAIN) {
    raise_errno(errno);
  }
  return false;
}

int PosixKeyboard::settle_escape() {
  if (!decoder_.awaits_pause()) return -1;
  auto left = kEscapePause - (Clock::now() - escape_arrived_);
  if (left <= Clock::duration::zero()) {
    decoder_.on_pause();
    return -1;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::string PosixKeyboard::next_key_or_end() {
  if (decoder_.has_key()) return decoder_.take_key();
  if (ended_) throw InputEnded();
  return {};
}

}  // namespace murmlix
