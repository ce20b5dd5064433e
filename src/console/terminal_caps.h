// What the terminal's terminfo entry says, kept apart because <term.h>
// defines macros for every capability name.
#pragma once

namespace mirdlek {

// Whether erased and scrolled-in cells take the current background colour.
bool terminal_has_bce(int fd);

}  // namespace mirdlek
