// `mirdlek-kb trace`: answers questions exactly as the program would, and
// says why. It runs the program's own conversation engine: each question
// line is typed into the real line editor (its keys, then Enter) on the
// in-memory console, whose clock moves only by the typing's waits, so
// nothing waits for real; the report comes from what the engine did.
#pragma once

#include <istream>
#include <ostream>

#include "console/clock.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

struct TraceOptions {
  // Near misses: topics whose phrase is in the question but whose context
  // did not fit or that had nothing to say, and later topics whose phrase
  // is in the question too, which an earlier topic beat.
  bool why = false;
  bool why_all = false;      // why every earlier topic was passed over
  bool screen = false;       // each reply as it stands on the screen once typed
  bool log_entries = false;  // print the log entries the run appends, byte for byte
  // The clock as start-up reads it. The knowledge base must be loaded at its
  // hour; *TIME* reads the clock as the typing's waits have moved it.
  LocalTime start = {};
};

// Greets, then answers the questions typed from the input, one line each,
// until the conversation ends as the program's does, or the input ends.
void run_trace(const LoadedKb& loaded, std::istream& questions, std::ostream& out,
               const TraceOptions& options);

}  // namespace mirdlek
