// The two ways the program ends itself. Both end the run with exit status
// 0; the log is flushed and closed and the terminal restored as the
// RunEnded they throw unwinds to run_consultant.
#pragma once

#include "console/console.h"

namespace mirdlek {

[[noreturn]] void terminate();
// Shows "ERROR: Out of memory!\n\r" on the console, then terminates.
[[noreturn]] void fail_out_of_memory(Console& console);

}  // namespace mirdlek
