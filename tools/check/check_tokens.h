// check findings about words between asterisks in replies: a token in a
// letter case in which it is not one, or one misspelt.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> token_findings(const LoadedKb& loaded);

}  // namespace mirdlek
