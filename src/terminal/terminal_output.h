// Writing to what shows the program: the terminal, or a plain stream. A
// write never holds the program for good: where the output can be opened
// anew (a terminal, a pipe), it is written through a descriptor of the
// program's own that does not block, so that while the other end takes
// nothing the program waits in poll() beside the signal pipe, and a signal
// that ends the run ends the wait. Nothing shared with the shell changes.
#pragma once

#include <string_view>

namespace mirdlek {

class TerminalOutput {
 public:
  enum class Result {
    All,   // every byte written
    Gone,  // the other end has closed (EIO, EPIPE): write no more
    Cut,   // a signal ended the wait, or the other end took no more at once
  };

  explicit TerminalOutput(int fd);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // All of bytes, waiting while the other end takes none, until a signal
  // that ends the run comes.
  Result write(std::string_view bytes);
  // What the other end takes at once, never waiting: for the last bytes of
  // a run that a signal ended, whose terminal may never read again.
  Result write_now(std::string_view bytes);

 private:
  Result write(std::string_view bytes, bool wait);

  int fd_;            // where the bytes go
  bool own_ = false;  // fd_ is the program's own descriptor, closed at the end
};

}  // namespace mirdlek
