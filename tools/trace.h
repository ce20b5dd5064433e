// `mirdlek-kb trace`: answers questions exactly as the program would, and
// says why. The conversation is the program's own state and code (the
// matcher, normalisation and template expansion) without the typing, whose
// random draws never decide which reply is given.
#pragma once

#include <istream>
#include <ostream>

#include "console/clock.h"
#include "loaded_kb.h"

namespace mirdlek {

struct TraceOptions {
  bool why = false;          // also say why each earlier topic was passed over
  bool log_entries = false;  // print the log entries the run appends, byte for byte
  // The clock, read once as start-up reads it; *TIME* shows this time, since
  // no typing makes time pass. The knowledge base must be loaded at its hour.
  LocalTime start;
};

// Greets, then answers one question per input line until the conversation
// ends as the program's does, or the input ends.
void run_trace(const LoadedKb& loaded, std::istream& questions, std::ostream& out,
               const TraceOptions& options);

// Whether typing this reply reaches *BYE*, which ends the program; where
// *DELAY* is passed over as one token its letters are not looked at again.
bool reaches_bye(std::string_view reply);

}  // namespace mirdlek
