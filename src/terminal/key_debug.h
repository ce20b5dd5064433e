// A key-code viewer for the authors' tool: shows, for each burst of bytes
// the terminal sends, the bytes and the keys the console decodes from them,
// until Ctrl-D. It runs on the program's own terminal backend, so it reads
// the keys exactly as the program does, and hands the terminal back as the
// program does on every way out (Ctrl-D, the end of input, Ctrl-C, Ctrl-\,
// SIGTERM, a closed terminal); Ctrl-Z suspends it.
#pragma once

#include <string>
#include <vector>

#include "console/backend.h"

namespace mirdlek {

// Runs on standard input and output; returns when the viewer ends. Returns
// false when standard input is not a terminal.
bool run_key_debug();

// One line of the viewer in the console's code page, ending in "\r\n", e.g.
//   1b 5b 44         -> extended 75 (Left)
//   61               -> 97 'a'
// A character key shows as its code, which the screen draws as its glyph.
std::string format_key_debug_line(const std::vector<unsigned char>& bytes,
                                  const std::vector<Key>& keys);

}  // namespace mirdlek
