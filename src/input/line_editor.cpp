#include "input/line_editor.h"

namespace mirdlek {
int edit_line(Console& console, std::string&, int) { return console.read_key(); }  // placeholder
}  // namespace mirdlek
