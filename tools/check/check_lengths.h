// check findings about replies too long for the reply buffer once their
// tokens are filled in: the program cuts them at 499 characters.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> length_findings(const LoadedKb& loaded);

}  // namespace mirdlek
