// check findings about topics that never answer: no response text, a phrase
// of an earlier topic found wherever theirs are, or an earlier catch-all;
// and the no-match replies that nothing leaves room for.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> shadowing_findings(const LoadedKb& loaded);
// A topic without any response text, and no no-match reply at all.
std::vector<Diagnostic> unanswering_findings(const LoadedKb& loaded);

}  // namespace mirdlek
