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

// Whether those findings look for any word in the rarer sizes of the
// list (rank above kCommonestRank): only a phrase that the file also
// writes as the first of two words (GEAR BOX) is looked for in them. A
// list that holds only the commonest words gives the same findings as the
// whole list when this is false.
bool asks_rarer_words(const LoadedKb& loaded);

}  // namespace mirdlek
