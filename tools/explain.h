// `mirdlek-kb explain`: every line of a knowledge base with how the loader
// reads it.
#pragma once

#include <ostream>
#include <string>

#include "kb/loaded_kb.h"

namespace mirdlek {

// One line per file line read: "LINE: ROLE | text", the text escaped.
// Written as it is made, so that its size never adds to the memory a
// large file takes.
void explain_kb(const LoadedKb& loaded, std::ostream& out);
// The same, as one text.
std::string explain_kb(const LoadedKb& loaded);
// The role column for one line.
std::string describe_line(const KbLine& line);

}  // namespace mirdlek
