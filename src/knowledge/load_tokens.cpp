#include "knowledge/load_tokens.h"

namespace mirdlek {
void expand_load_tokens(std::string&, int) {}  // placeholder
}  // namespace mirdlek
