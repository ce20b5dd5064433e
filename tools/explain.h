// `mirdlek-kb explain`: every line of a knowledge base with how the loader
// reads it.
#pragma once

#include <string>

#include "loaded_kb.h"

namespace mirdlek {

// One line per file line read: "LINE: ROLE | text", the text escaped.
std::string explain_kb(const LoadedKb& loaded);
// The role column for one line.
std::string describe_line(const KbLine& line);

}  // namespace mirdlek
