#pragma once

#include <string>

#include "console/console.h"

namespace mirdlek {

// The caller's line buffer, terminator included: the editor never makes the
// line longer than it holds, whatever limit it is given.
constexpr int kLineCapacity = 1000;

// Lets the user type and correct one line in place, in overwrite mode.
// Returns the key that ended the line: 13 (Enter) or 27 (Escape).
int edit_line(Console& console, std::string& text, int limit);

}  // namespace mirdlek
