#include "workdir/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "workdir/posix_io.h"

namespace mirdlek {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The log lives in a folder that others may be able to write to, so what
// stands under its name is not trusted: a final symbolic link is not
// followed (it could lead to the user's shell start-up file, or to a
// terminal), a file with a second hard link is not written to (the other
// name may be such a file), nor is a FIFO, a device or a file of another
// user. Opening without blocking keeps a FIFO from holding the start up. A
// new log is private, as a shell's history is.
int open_own_regular_file(const std::string& path, int access) {
  OpenedFile file =
      open_without_blocking(path, access | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file.fd < 0) {
    errno = file.error;
    return -1;
  }
  if (!S_ISREG(file.info.st_mode) || file.info.st_uid != ::geteuid() || file.info.st_nlink != 1) {
    ::close(file.fd);
    errno = EPERM;
    return -1;
  }
  return file.fd;
}

// Whether the file holds bytes and its last one is not a line feed. A file
// that cannot be read (the user took away its read permission) is taken to
// end with a line end. A seek and a read, which every file system the
// program runs on has; the writes go to the end whatever the offset.
bool ends_inside_a_line(int fd) {
  off_t last_byte = ::lseek(fd, -1, SEEK_END);
  if (last_byte < 0) return false;
  char last = '\n';
  if (::read(fd, &last, 1) != 1) return false;
  return last != '\n';
}

}  // namespace

bool LogFile::open() {
  close();
  // Read as well, to see how the file ends; a log the user may write but
  // not read is still written to.
  fd_ = open_own_regular_file(path_, O_RDWR);
  if (fd_ < 0 && errno == EACCES) fd_ = open_own_regular_file(path_, O_WRONLY);
  if (fd_ < 0) return false;
  end_cut_line_ = ends_inside_a_line(fd_);
  return true;
}

// O_APPEND makes every write land at the end of the file, also when another
// run appends to the same log at the same time. One write per entry, so
// that nothing already shown is lost when the run is killed, and entries of
// two runs never mix.
bool LogFile::append(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (!end_cut_line_) return write_all(fd_, bytes);
  end_cut_line_ = false;
  std::string on_a_line_of_its_own(kLineEnd);
  on_a_line_of_its_own += bytes;
  return write_all(fd_, on_a_line_of_its_own);
}

void LogFile::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace mirdlek
