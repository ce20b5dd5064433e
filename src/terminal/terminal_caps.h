// What the terminal's terminfo entry says. This is the one place that reads
// terminfo, kept apart because <term.h> defines macros for every capability
// name.
#pragma once

#include <string>

#include "console/key_decoder.h"

namespace mirdlek {

struct TerminalCaps {
  bool back_colour_erase = false;  // erased and scrolled-in cells take the current background
  KeySequences keys;               // the key capabilities (kcub1, khome, ...) and their bytes
  // Keypad transmit mode on and off (smkx, rmkx), padding left out; empty
  // where the entry has none. The key capabilities are what the keys send
  // in that mode, and the keypad's Enter then sends its own sequence.
  std::string keypad_on, keypad_off;
  // The cursor can be moved to any cell (cup). Without it (TERM=dumb) the
  // terminal is written as a teletype. A terminal with no entry is taken to
  // move its cursor, as nearly every one does, unless it is named dumb.
  bool moves_cursor = true;
};

// Reads the entry of the terminal type `term` (nullptr: $TERM). An entry
// that cannot be read gives no capabilities.
TerminalCaps read_terminal_caps(const char* term);

// The capabilities of this process's terminal ($TERM), read on first use:
// the terminal type does not change during a run. Erasing takes the
// background also where the terminal is known to do so without saying it.
const TerminalCaps& terminal_caps();

// Whether erased and scrolled-in cells take the current background colour.
bool terminal_has_bce();

}  // namespace mirdlek
