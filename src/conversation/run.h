// One whole run of the consultant on a given console backend, as the
// program's entry runs it; the fuzzer can drive the same path in memory.
#pragma once

#include "console/backend.h"
#include "conversation/state.h"

namespace mirdlek {

// Starts up and converses until the run ends, then closes the log and lets
// the backend restore its display. Memory that runs out after loading ends
// the run as it does while loading: with the message shown. Returns once
// the run has ended; nothing of the run is left for the caller to undo.
void run_consultant(ConsoleBackend& backend, Conversation& state);
// The same with a conversation state of its own.
void run_consultant(ConsoleBackend& backend);

}  // namespace mirdlek
