// check findings about bytes the console shows otherwise than the author's
// editor: UTF-8 text, one character a byte in code page 437.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> encoding_findings(const LoadedKb& loaded);

}  // namespace mirdlek
