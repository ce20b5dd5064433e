#pragma once

#include <string>

namespace mirdlek {

// Replaces *LF* (any case of L and F) with line feed and carriage return,
// and *TIMEOFDAY* / *timeofday* with the word for the hour, in place.
void expand_load_tokens(std::string& text, int hour);

}  // namespace mirdlek
