// Files as the program and its tools need them: opened without blocking,
// and written whole.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace mirdlek {

// Writes every byte, carrying on after a short write and after a signal
// that interrupted it. False when the descriptor takes no more (a full
// disk, a closed pipe): what was written stays written.
bool write_all(int fd, std::string_view bytes);

// What a name in a folder opened to.
struct OpenedFile {
  int fd = -1;          // open and blocking again; -1 when it could not be opened or looked at
  int error = 0;        // the errno of the step that failed
  bool opened = false;  // the name opened, though it could not be looked at when fd is -1
  struct stat info {};  // what it is, when fd is open
};

// Opens without blocking, so that a FIFO that nobody writes to or reads
// opens at once instead of holding the program for good, and looks at what
// it opened. The descriptor is then made blocking again. Folders may be
// written to by others, so the caller decides whether what it finds may be
// used (a regular file, one of the user's own) and closes the descriptor.
OpenedFile open_without_blocking(const std::string& path, int flags, mode_t mode = 0);

}  // namespace mirdlek
