#include "console/terminal_caps.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

namespace mirdlek {

// tmux fills such cells with the current background although its terminfo
// entries (tmux, screen) do not say so; tmux sets $TMUX in its panes.
bool terminal_has_bce(int fd) {
  // Read once: the terminal type does not change during a run, and each
  // setupterm() allocates a new terminal description.
  static const bool terminfo_bce = [fd] {
    int error = 0;
    return setupterm(nullptr, fd, &error) == 0 && tigetflag(const_cast<char*>("bce")) > 0;
  }();
  if (terminfo_bce) return true;
  const char* term = std::getenv("TERM");
  bool tmux_term =
      term && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0);
  return tmux_term && std::getenv("TMUX") != nullptr;
}

}  // namespace mirdlek
