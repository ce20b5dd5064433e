#pragma once

#include <string>
#include <string_view>

namespace mirdlek {

// "MORNING" (0 to 11), "AFTERNOON" (12 to 17) or "EVENING" (18 to 23), in
// capitals or in small letters.
std::string_view time_of_day_word(int hour, bool capitals);

// Replaces *LF* (any case of L and F) with line feed and carriage return,
// and *TIMEOFDAY* / *timeofday* with the word for the hour, in place. The
// text never grows, and what a replacement wrote is never examined again.
void expand_load_tokens(std::string& text, int hour);

}  // namespace mirdlek
