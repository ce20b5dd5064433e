/*
 * Ends a run by throwing RunEnded, or prints its out-of-memory message.
 */
#include "conversation/ending.h"

#include "console/run_end.h"

namespace mirdlek {

void end_run() {
  throw RunEnded{};
}

void fail_out_of_memory(Console& console) {
  console.console_print("ERROR: Out of memory!\n\r");
}

}  // namespace mirdlek
