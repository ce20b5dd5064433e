// The ways a run ends itself. Every end has exit status 0; the log is
// flushed and closed and the display restored as the RunEnded that end_run
// throws unwinds to the conversation's outermost frame.
#pragma once

#include "console/console.h"

namespace mirdlek {

// Ends the run at once.
[[noreturn]] void end_run();
// Shows "ERROR: Out of memory!\n\r" on the console: the last words of a run
// that ran out of memory.
void fail_out_of_memory(Console& console);

}  // namespace mirdlek
