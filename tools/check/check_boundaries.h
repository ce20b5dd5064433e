// check findings about phrases that do not begin and end at a word
// boundary: PIN is found inside KEEPING, SPINE and PINK, and takes the
// questions that hold them.
#pragma once

#include <vector>

#include "check/common_words.h"
#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> boundary_findings(const LoadedKb& loaded, const CommonWords& common);

}  // namespace mirdlek
