#pragma once

#include "conversation/session.h"

namespace mirdlek {

constexpr const char* kKnowledgeBaseFile = "mirdlek.dat";
constexpr const char* kLogFile = "mirdlek.log";

// Start-up: creates the tables, reads the knowledge base from the working
// directory, opens the log, and shows the banner. Returns once the banner
// is shown, with the conversation ready for the question cycle. A log that
// cannot be opened does not stop the run: a warning under the banner says
// the conversation is not logged. A missing knowledge base ends the run
// (end_run) with its message; a lack of memory throws std::bad_alloc.
void start_up(Session& session);

// What start-up gives the conversation once the knowledge base is loaded:
// the consultant's name and the typing pace.
void prepare_conversation(Conversation& state);

}  // namespace mirdlek
