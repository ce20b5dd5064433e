// One whole run of the consultant on a given console backend, as the
// program's entry runs it; the fuzzer and the tests drive the same path.
#pragma once

#include "console/backend.h"
#include "conversation/session.h"
#include "conversation/state.h"

namespace mirdlek {

// The conversation on a session, from start-up to its end: start-up, the
// question cycle, and the one place where a run that ran out of memory says
// so. Returns however the run ends.
void converse(Session& session);

// Converses on the backend, then closes the log and lets the backend
// restore its display. Returns once the run has ended; nothing of the run
// is left for the caller to undo. The observer, when given, is told of
// the conversation as it goes on.
void run_consultant(ConsoleBackend& backend, Conversation& state,
                    ConversationObserver* observer = nullptr);
// The same with a conversation state of its own.
void run_consultant(ConsoleBackend& backend);

}  // namespace mirdlek
