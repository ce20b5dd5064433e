#include "console/system_backend.h"

#include <unistd.h>

#include "console/terminal_backend.h"

namespace mirdlek {

// Standard input and output are each looked at on their own (isatty):
// either may be a terminal while the other is a file or a pipe.
std::unique_ptr<ConsoleBackend> make_system_backend() {
  return std::make_unique<TerminalBackend>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace mirdlek
