// check findings about where records begin and what stands between them:
// topics made by a stray empty line, headers and alias lines misspelt, and
// sample questions that belong to no topic.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> record_findings(const LoadedKb& loaded);

}  // namespace mirdlek
