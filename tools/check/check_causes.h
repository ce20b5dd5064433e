// One mistake that shifts the rest of the file out of step (a count one
// off, an empty line missing or one too many, a count written as a word, an
// indented alias line, a misspelt NOMATCH, a line too long for one read)
// makes the lines after it take the wrong roles, and brings a trail of
// findings. Each candidate cause near the first finding of a trail is tried
// by mending it in a copy of the file and checking that copy: the cause is
// the mend that makes findings go and brings none, and the findings it
// makes go follow from it.
#pragma once

#include <functional>
#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

using KbCheck = std::function<std::vector<Diagnostic>(const LoadedKb&)>;

// The findings, each one that follows from a cause found so marked with the
// cause's line (and made a note without a hint), and a finding for each
// cause, which says how many follow from it. `check` makes the findings of
// a file; it is run on each mended copy. `followers` (a sample question's
// failure) may follow from a cause, but no cause is looked for round them;
// `check` makes them as well when there are any.
std::vector<Diagnostic> group_by_cause(const LoadedKb& loaded, std::vector<Diagnostic> findings,
                                       const KbCheck& check,
                                       std::vector<Diagnostic> followers = {});

}  // namespace mirdlek
