// A key-code viewer for the authors' tool: puts the terminal in raw mode
// and shows, for each burst of bytes the terminal sends, the bytes and the
// keys the console decodes from them, until Ctrl-D.
#pragma once

#include <string>
#include <vector>

#include "console/backend.h"

namespace mirdlek {

// Runs on standard input and output; returns when Ctrl-D is typed or the
// input ends. Returns false when standard input is not a terminal.
bool run_key_debug();

// One line of the viewer, ending in "\r\n", e.g.
//   1b 5b 44         -> extended 75 (Left)
//   61               -> 97 'a'
std::string format_key_debug_line(const std::vector<unsigned char>& bytes,
                                  const std::vector<Key>& keys);

}  // namespace mirdlek
