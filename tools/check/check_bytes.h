// check findings about what of the file the loader reads at all: lines too
// long for one read, a Ctrl-Z before the end, lines past the full topic
// table, and a topic cut short by the end of the file.
#pragma once

#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

std::vector<Diagnostic> byte_findings(const LoadedKb& loaded);

}  // namespace mirdlek
