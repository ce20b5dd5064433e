// Writing a whole text to a file descriptor, as every part of the system
// that writes one needs it.
#pragma once

#include <string_view>

namespace mirdlek {

// Writes every byte, carrying on after a short write and after a signal
// that interrupted it. False when the descriptor takes no more (a full
// disk, a closed pipe): what was written stays written.
bool write_all(int fd, std::string_view bytes);

}  // namespace mirdlek
