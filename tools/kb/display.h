// Showing knowledge-base and typed texts on a terminal. Their bytes may be
// anything, and none of them may reach the terminal as a control sequence.
#pragma once

#include <string>
#include <string_view>

namespace mirdlek {

// Control bytes, DEL, bytes from 128 up and the backslash written as C
// escapes (\r, \n, \t, \\, \xHH); every other byte as it is.
std::string escape_text(std::string_view text);
// The escaped text between double quotes, inner quotes escaped too, so that
// blanks at either end can be seen.
std::string quoted(std::string_view text);

}  // namespace mirdlek
