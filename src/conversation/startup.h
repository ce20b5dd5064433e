#pragma once

#include "conversation/session.h"

namespace mirdlek {

constexpr const char* kKnowledgeBaseFile = "mirdlek.dat";
constexpr const char* kLogFile = "mirdlek.log";

// Start-up: creates the tables, reads the knowledge base from the working
// directory, opens the log, shows the banner and enters the question cycle.
// A log that cannot be opened does not stop the run: a warning under the
// banner says the conversation is not logged. Never returns: the run ends by
// throwing RunEnded.
[[noreturn]] void start_up(Session& session);

}  // namespace mirdlek
