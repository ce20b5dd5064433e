#include "input/normalise.h"

namespace mirdlek {
void normalise_question(std::string&) {}  // placeholder
}  // namespace mirdlek
