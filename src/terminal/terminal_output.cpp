#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "terminal/terminal_signals.h"

namespace mirdlek {
namespace {

// A descriptor of the program's own for the terminal or pipe on fd, that
// does not block; -1 when fd is something else (a file never blocks) or
// cannot be opened anew.
int reopen_without_blocking(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return -1;
  bool terminal = S_ISCHR(status.st_mode) && isatty(fd);
  if (!terminal && !S_ISFIFO(status.st_mode)) return -1;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0 && terminal) {
    const char* name = ttyname(fd);
    if (name) own = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  return own;
}

// Until the output takes bytes again or a signal comes.
void wait_for_room(int fd) {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {signal_pipe_fd(), POLLIN, 0}};
  if (poll(fds, 2, -1) > 0 && fds[1].revents) clear_signal_wakeups();
}

}  // namespace

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
  int own = reopen_without_blocking(fd);
  if (own >= 0) {
    fd_ = own;
    own_ = true;
  }
}

TerminalOutput::~TerminalOutput() {
  if (own_) close(fd_);
}

TerminalOutput::Result TerminalOutput::write(std::string_view bytes) {
  return write(bytes, true);
}

TerminalOutput::Result TerminalOutput::write_now(std::string_view bytes) {
  return write(bytes, false);
}

// A descriptor that blocks (one that could not be opened anew) is
// interrupted by a signal that ends the run, and then gives up as well.
TerminalOutput::Result TerminalOutput::write(std::string_view bytes, bool wait) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    int error = n < 0 ? errno : 0;
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) {
      if (!wait || end_requested()) return Result::Cut;
      if (error != EINTR) wait_for_room(fd_);
    } else {
      return Result::Gone;
    }
  }
  return Result::All;
}

}  // namespace mirdlek
