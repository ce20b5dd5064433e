/*
 * Wraps the raw system calls in loops and checks, so that a caller gets either a finished result
 * or a failure with the cause still in errno or in `error`.
 */
#include "workdir/posix_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mirdlek {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal came before any byte was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since retrying it could loop for ever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

OpenedFile open_without_blocking(const std::string& path, int flags, mode_t mode) {
  OpenedFile file;
  file.fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (file.fd < 0) {
    file.error = errno;
    return file;
  }
  file.opened = true;
  if (::fstat(file.fd, &file.info) != 0) {
    // Saved before the close, which may itself change errno.
    file.error = errno;
    ::close(file.fd);
    file.fd = -1;
    return file;
  }
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

}  // namespace mirdlek
