#pragma once

#include <string>

namespace mirdlek {

// Keeps words and their joiners; every other stretch becomes one blank.
void normalise_question(std::string& text);

}  // namespace mirdlek
