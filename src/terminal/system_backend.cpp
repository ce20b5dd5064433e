#include "terminal/system_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/terminal_backend.h"

namespace mirdlek {

namespace {

// A program started with a standard stream closed would get that number for
// the first file it opens (the signal pipe, the log), then wait for keys on
// its own signal pipe or draw the screen into the log. Each closed one is
// opened on /dev/null first, so a closed input reads as the end of input.
void keep_standard_streams_open() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

// Standard input and output are each looked at on their own (isatty):
// either may be a terminal while the other is a file or a pipe.
std::unique_ptr<ConsoleBackend> make_system_backend() {
  keep_standard_streams_open();
  return std::make_unique<TerminalBackend>(STDIN_FILENO, STDOUT_FILENO, terminal_caps());
}

}  // namespace mirdlek
