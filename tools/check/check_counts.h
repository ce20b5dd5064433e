// check findings about count lines and the lines they take in: a count
// without a number or beyond the room, and a count one off, which takes in
// an empty line, a header or a context, or gives a comment a counted place.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> count_findings(const LoadedKb& loaded);

}  // namespace mirdlek
